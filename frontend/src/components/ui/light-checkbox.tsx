import type { ChangeEvent } from "react";
import { cn } from "@/lib/utils";

// The kit checkbox's look on a native input, for lists that draw one box per row: the primitive's
// hooks, hidden input and indicator cost more per row than the rest of the row.
const BOX = cn(
  "peer m-0 inline-flex size-[18px] shrink-0 appearance-none rounded-sm border border-input bg-card outline-none transition-colors dark:bg-input/30",
  // The hover tint is an empty box's: in dark it would order after the ticked fill and hide the tick.
  "hover:border-primary not-data-checked:not-data-indeterminate:hover:bg-primary/5 dark:not-data-checked:not-data-indeterminate:hover:bg-primary/10",
  "focus-visible:border-ring/70 focus-visible:ring-1 focus-visible:ring-ring/25",
  // The states as data attributes, like the primitive's, so the hover tint can leave a ticked box alone.
  "data-checked:border-primary data-checked:bg-primary data-indeterminate:border-primary data-indeterminate:bg-primary",
  "data-disabled:cursor-not-allowed data-disabled:opacity-50",
);
const MARK =
  "pointer-events-none absolute inset-0 m-auto size-3.5 fill-none stroke-current text-primary-foreground [stroke-linecap:round] [stroke-linejoin:round] [stroke-width:3.5]";

// Stable refs: React calls them only when the mixed state changes.
const setMixed = (input: HTMLInputElement | null) => void (input && (input.indeterminate = true));
const clearMixed = (input: HTMLInputElement | null) => void (input && (input.indeterminate = false));

export interface LightCheckboxProps {
  checked: boolean;
  /** The mixed state: some, not all, of what the box stands for. */
  indeterminate?: boolean;
  disabled?: boolean;
  onCheckedChange: (checked: boolean) => void;
  "aria-label": string;
}

export function LightCheckbox({ checked, indeterminate = false, disabled, onCheckedChange, "aria-label": label }: LightCheckboxProps) {
  const onChange = (event: ChangeEvent<HTMLInputElement>) => {
    const next = event.currentTarget.checked;
    // A click clears the mixed state; the owner decides whether it really ends.
    event.currentTarget.indeterminate = indeterminate;
    onCheckedChange(next);
  };
  return (
    // In a line of text the box sits where the primitive's box with its check mark sat.
    <span className="relative inline-flex shrink-0 align-[-2px]">
      <input
        type="checkbox"
        data-slot="checkbox"
        aria-label={label}
        className={BOX}
        checked={checked && !indeterminate}
        data-checked={checked && !indeterminate ? "" : undefined}
        data-indeterminate={indeterminate ? "" : undefined}
        disabled={disabled}
        data-disabled={disabled ? "" : undefined}
        ref={indeterminate ? setMixed : clearMixed}
        onChange={onChange}
      />
      {indeterminate || checked ? (
        <svg data-slot="checkbox-indicator" aria-hidden="true" viewBox="0 0 24 24" className={MARK}>
          <path d={indeterminate ? "M5 12h14" : "M20 6 9 17l-5-5"} />
        </svg>
      ) : null}
    </span>
  );
}
