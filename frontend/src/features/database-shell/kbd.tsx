import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

/** A key chip. */
export function Kbd({ className, ...props }: ComponentProps<"kbd">) {
  return (
    <kbd
      data-slot="kbd"
      className={cn(
        "inline-flex h-[1.125rem] min-w-[1.125rem] items-center justify-center rounded-sm border border-current/30 bg-current/10 px-1 font-mono text-[10px] font-medium opacity-80",
        className,
      )}
      {...props}
    />
  );
}
