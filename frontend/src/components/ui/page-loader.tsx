import type { ComponentProps } from "react";
import { LoaderCircle } from "lucide-react";
import { cn } from "@/lib/utils";

export interface PageLoaderProps extends ComponentProps<"div"> {
  label?: string;
}

export function PageLoader({ label = "Loading…", className, ...props }: PageLoaderProps) {
  return (
    <div
      data-slot="page-loader"
      className={cn("flex flex-col items-center justify-center gap-3 py-12 text-muted-foreground", className)}
      {...props}
    >
      <LoaderCircle aria-hidden="true" className="size-6 animate-spin" />
      <p className="text-sm">{label}</p>
    </div>
  );
}
