import type { LucideIcon } from "lucide-react";
import { Card } from "@/components/ui/card";

export interface ExportStatTileProps {
  icon: LucideIcon;
  label: string;
  value: string;
  detail: string;
}

export function ExportStatTile({ icon: Icon, label, value, detail }: ExportStatTileProps) {
  return (
    <Card size="sm" className="flex-row items-start gap-3 px-4">
      <span className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
        <Icon aria-hidden="true" className="size-4" />
      </span>
      <div className="flex min-w-0 flex-col gap-0.5">
        <span className="font-mono text-[11px] tracking-[0.06em] text-muted-foreground uppercase">{label}</span>
        <span className="text-base font-semibold">{value}</span>
        <span className="text-xs text-muted-foreground">{detail}</span>
      </div>
    </Card>
  );
}
