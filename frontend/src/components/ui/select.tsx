import type { ComponentProps } from "react";
import { ChevronDown } from "lucide-react";
import { cn } from "@/lib/utils";
import { inputBaseClasses } from "./native-input";

const sizeClasses = {
  default: { select: "h-10 pl-3 pr-10 text-base md:text-sm", icon: "size-4 right-3" },
  sm: { select: "h-9 pl-2.5 pr-8 text-sm", icon: "size-3.5 right-2.5" },
} as const;

export interface SelectProps extends Omit<ComponentProps<"select">, "size"> {
  size?: keyof typeof sizeClasses;
}

/** The native select with its own arrow replaced by a chevron. */
export function Select({ size = "default", className, children, ...props }: SelectProps) {
  return (
    <div className="relative w-full">
      <select className={cn(inputBaseClasses, "appearance-none", sizeClasses[size].select, className)} {...props}>
        {children}
      </select>
      <ChevronDown
        aria-hidden="true"
        className={cn("pointer-events-none absolute top-1/2 -translate-y-1/2 text-muted-foreground", sizeClasses[size].icon)}
      />
    </div>
  );
}
