import type { ComponentProps, ReactElement } from "react";
import { useRender } from "@base-ui/react/use-render";
import { mergeProps } from "@base-ui/react/merge-props";
import { cva, type VariantProps } from "class-variance-authority";
import { cn } from "@/lib/utils";

// Plain strings, not cn: its first call builds the class table, and these are made as the module
// loads, while the first screen starts. No two of the classes conflict.
const soft = "font-mono text-[10px] uppercase tracking-[0.06em]";

export const badgeVariants = cva(
  "inline-flex h-5 w-fit shrink-0 items-center justify-center gap-1 overflow-hidden rounded-4xl border border-transparent px-2 text-xs font-medium whitespace-nowrap [&>svg]:pointer-events-none [&>svg]:size-3",
  {
    variants: {
      variant: {
        default: "bg-primary text-primary-foreground",
        secondary: "bg-secondary text-secondary-foreground",
        destructive: "bg-destructive/10 text-destructive",
        outline: "border-border text-foreground",
        ghost: "hover:bg-muted",
        link: "text-primary underline-offset-4 hover:underline",
        "soft-primary": `${soft} bg-primary/10 text-primary`,
        "soft-accent": `${soft} bg-accent/10 text-accent`,
        "soft-success": `${soft} bg-success/12 text-success-foreground`,
        "soft-warning": `${soft} bg-warning/18 text-warning-foreground`,
        "soft-destructive": `${soft} bg-destructive/10 text-destructive`,
      },
    },
    defaultVariants: { variant: "default" },
  },
);

export interface BadgeProps extends ComponentProps<"span">, VariantProps<typeof badgeVariants> {
  /** Replaces the rendered element. */
  render?: ReactElement;
}

export function Badge({ variant = "default", render, className, ...props }: BadgeProps) {
  return useRender({
    defaultTagName: "span",
    render,
    props: mergeProps<"span">(
      { className: cn(badgeVariants({ variant }), className), "data-slot": "badge", "data-variant": variant ?? "default" } as ComponentProps<"span">,
      props,
    ),
  });
}
