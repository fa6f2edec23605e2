// The default button at the end of a reference-list row. A plain button with the kit's look: the kit
// Button runs its own hooks and merges its classes per instance, which a 1,000-row list pays for
// a thousand times.
import { X } from "lucide-react";
import { buttonVariants } from "@/components/ui/button";
import { cn } from "@/lib/utils";

const makeDefaultClass = cn(buttonVariants({ variant: "outline", size: "sm" }));
const defaultClass = cn(buttonVariants({ variant: "secondary", size: "sm" }));

export interface RowDefaultButtonProps {
  isDefault: boolean;
  /** Whether the default row's button removes the default; without it the button stays disabled. */
  removable: boolean;
  noun: string;
  /** Disables the button while the request it would start is already running. */
  busy: boolean;
  /** Makes the row the default, or removes the default from the default row. */
  onClick: () => void;
}

export function RowDefaultButton({ isDefault, removable, noun, busy, onClick }: RowDefaultButtonProps) {
  if (!isDefault) {
    return (
      <button type="button" data-slot="button" className={makeDefaultClass} disabled={busy} onClick={onClick}>
        Make default
      </button>
    );
  }
  if (!removable) {
    return (
      <button type="button" data-slot="button" className={defaultClass} disabled>
        Default
      </button>
    );
  }
  return (
    <button
      type="button"
      data-slot="button"
      className={defaultClass}
      aria-label={`Remove default ${noun}`}
      disabled={busy}
      onClick={onClick}
    >
      Default
      <X aria-hidden="true" data-icon="inline-end" />
    </button>
  );
}
