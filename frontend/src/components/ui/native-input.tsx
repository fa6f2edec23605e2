import type { ComponentProps, KeyboardEvent } from "react";
import { cn } from "@/lib/utils";

// The kit's text field without the form-field machinery: for a field that is never part of a kit
// form field (the top bar's search), where that machinery would only add weight to the first screen.
// `Input` shares its look and behaviour.

export const inputBaseClasses = [
  "w-full min-w-0 rounded-sm border border-input bg-muted text-foreground outline-none transition-[color,box-shadow,border-color]",
  "placeholder:text-muted-foreground dark:bg-input/30",
  "focus-visible:border-ring/70 focus-visible:ring-1 focus-visible:ring-ring/25",
  "disabled:cursor-not-allowed disabled:opacity-50",
  "aria-invalid:border-destructive aria-invalid:ring-1 aria-invalid:ring-destructive/25",
];

const sizeClasses = {
  default: "h-10 px-3 text-base md:text-sm",
  sm: "h-9 px-2.5 text-sm",
} as const;

export interface InputProps extends Omit<ComponentProps<"input">, "size" | "className"> {
  size?: keyof typeof sizeClasses;
  className?: string;
}

/** Attributes that keep password-manager extensions away from a field that is not a login. */
const PASSWORD_MANAGER_OPT_OUT = {
  autoComplete: "off",
  "data-1p-ignore": "true",
  "data-lpignore": "true",
  "data-bwignore": "true",
  "data-form-type": "other",
} as const;

/** The props both text fields give their element: look, password-manager opt-out, Escape leaves an empty field. */
export function inputElementProps({ size = "default", type, autoComplete, onKeyDown, className, ...props }: InputProps) {
  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented) return;
    if (event.key === "Escape" && event.currentTarget.value === "") event.currentTarget.blur();
  };
  return {
    "data-slot": "input",
    type,
    ...(autoComplete === undefined ? PASSWORD_MANAGER_OPT_OUT : { autoComplete }),
    onKeyDown: handleKeyDown,
    className: cn(
      inputBaseClasses,
      sizeClasses[size],
      type === "number" &&
        "tabular-nums [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none",
      className,
    ),
    ...props,
  };
}

export function NativeInput(props: InputProps) {
  return <input {...inputElementProps(props)} />;
}
