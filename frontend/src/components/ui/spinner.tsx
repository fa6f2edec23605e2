import type { ComponentProps } from "react";
import { LoaderCircle } from "lucide-react";
import { cn } from "@/lib/utils";

export interface SpinnerProps extends ComponentProps<"span"> {
  label?: string;
}

/** An inline polite live region with a spinning icon; the label is for assistive technology only. */
export function Spinner({ label = "Loading", className, ...props }: SpinnerProps) {
  return (
    <span
      data-slot="spinner"
      role="status"
      aria-live="polite"
      className={cn("inline-flex items-center", className)}
      {...props}
    >
      <LoaderCircle aria-hidden="true" className="size-4 animate-spin [animation-duration:1s]" />
      <span className="sr-only">{label}</span>
    </span>
  );
}
