import { Link } from "react-router";
import { ChevronRight } from "lucide-react";
import type { Database } from "@/api/records";
import { Badge } from "@/components/ui/badge";

export function DatabaseRow({ database }: { database: Database }) {
  return (
    <Link
      to={`/databases/${database.id}`}
      className="group flex items-center gap-3 rounded-lg border bg-background px-3 py-2.5 outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/50"
    >
      <span
        aria-hidden="true"
        className="flex size-9 shrink-0 items-center justify-center rounded-md bg-foreground font-mono text-sm text-background"
      >
        {database.name.charAt(0).toUpperCase()}
      </span>
      <span className="flex min-w-0 flex-1 flex-col items-start gap-1">
        <span className="w-full truncate text-sm font-medium">{database.name}</span>
        <Badge variant={database.role === "owner" ? "soft-primary" : "soft-accent"}>{database.role}</Badge>
      </span>
      <ChevronRight
        aria-hidden="true"
        className="size-4 shrink-0 text-muted-foreground transition-transform group-hover:translate-x-0.5"
      />
    </Link>
  );
}
