import type { ComponentProps } from "react";
import { Checkbox as CheckboxPrimitive } from "@base-ui/react/checkbox";
import { Check, Minus } from "lucide-react";
import { cn } from "@/lib/utils";

export interface CheckboxProps extends Omit<ComponentProps<typeof CheckboxPrimitive.Root>, "className"> {
  className?: string;
}

export function Checkbox({ className, ...props }: CheckboxProps) {
  // A controlled box that is off shows nothing, so it needs no indicator: each indicator watches
  // for its own exit animation, which across a page of 100 rows costs more than the rows.
  const off = props.checked === false && !props.indeterminate;
  return (
    <CheckboxPrimitive.Root
      data-slot="checkbox"
      className={cn(
        "peer group/checkbox inline-flex size-[18px] shrink-0 items-center justify-center rounded-sm border border-input bg-card outline-none transition-colors dark:bg-input/30",
        // The hover tint is an empty box's: in dark it would order after the ticked fill and hide the tick.
        "hover:border-primary not-data-checked:not-data-indeterminate:hover:bg-primary/5 dark:not-data-checked:not-data-indeterminate:hover:bg-primary/10",
        "focus-visible:border-ring/70 focus-visible:ring-1 focus-visible:ring-ring/25",
        "data-checked:border-primary data-checked:bg-primary data-checked:text-primary-foreground",
        "data-indeterminate:border-primary data-indeterminate:bg-primary data-indeterminate:text-primary-foreground",
        "data-disabled:cursor-not-allowed data-disabled:opacity-50",
        className,
      )}
      {...props}
    >
      {off ? null : (
        <CheckboxPrimitive.Indicator data-slot="checkbox-indicator" className="flex items-center justify-center">
          <Check aria-hidden="true" className="size-3.5 group-data-indeterminate/checkbox:hidden" strokeWidth={3.5} />
          {/* The mixed state (`indeterminate`): some, not all, of what the box stands for. */}
          <Minus aria-hidden="true" className="hidden size-3.5 group-data-indeterminate/checkbox:block" strokeWidth={3.5} />
        </CheckboxPrimitive.Indicator>
      )}
    </CheckboxPrimitive.Root>
  );
}
