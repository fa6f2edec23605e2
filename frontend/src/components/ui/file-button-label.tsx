import type { ReactNode } from "react";
import { cn } from "@/lib/utils";
import { buttonVariants } from "./button";

// The visually hidden file input before it (marked `peer`) is what takes the keyboard focus; the
// label shows that focus as a focused button would: the page's focus outline and the button's ring.
const FOCUS_FROM_INPUT = cn(
  "peer-focus-visible:outline-2 peer-focus-visible:outline-solid peer-focus-visible:outline-offset-2 peer-focus-visible:outline-(--focus-indicator)",
  "peer-focus-visible:ring-[3px] peer-focus-visible:ring-ring/50",
);

/** A button-styled label that opens the hidden file input just before it. */
export function FileButtonLabel({ htmlFor, children, className }: { htmlFor: string; children: ReactNode; className?: string }) {
  return (
    <label htmlFor={htmlFor} className={cn(buttonVariants({ variant: "outline", size: "sm" }), "cursor-pointer", FOCUS_FROM_INPUT, className)}>
      {children}
    </label>
  );
}
