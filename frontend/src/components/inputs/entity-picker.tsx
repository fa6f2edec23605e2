import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { X } from "lucide-react";
import type { EntityRef } from "@/api/records";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { focusFieldOnOpening } from "@/lib/drawer-field-focus";
import { cn } from "@/lib/utils";
import { ComboboxList, ComboboxToggle, comboboxInputProps, type ComboboxEntry } from "./combobox-parts";
import { useCombobox } from "./use-combobox";

const EMPTY_FILTER_LIMIT = 6;

export interface EntityOption {
  id: number;
  name: string;
}

export interface EntityPickerProps {
  label: string;
  /** The label stays for assistive technology. */
  hideLabel?: boolean;
  options: EntityOption[];
  value: EntityRef;
  onChange: (value: EntityRef) => void;
  placeholder?: string;
  autoFocus?: boolean;
  id?: string;
}

/** The text a value shows: its option's name, the name of a record to create, else nothing. */
export function entityDisplayText(value: EntityRef, options: EntityOption[]): string {
  if (value === null) return "";
  if ("id" in value) return options.find((option) => option.id === value.id)?.name ?? "";
  return value.name;
}

/** The options shown for what the field holds, and the name offered for a new record. */
export function entityEntries(
  options: EntityOption[],
  text: string,
  displayed: string,
  value: EntityRef,
): { options: EntityOption[]; offer: string | null } {
  const filter = text === displayed ? "" : text.trim();
  const shown =
    filter === ""
      ? options.slice(0, EMPTY_FILTER_LIMIT)
      : options.filter((option) => option.name.toLowerCase().includes(filter.toLowerCase()));
  const typed = text.trim();
  const lower = typed.toLowerCase();
  const pending = value !== null && "name" in value && value.name === typed;
  const exists = options.some((option) => option.name.toLowerCase() === lower);
  return { options: shown, offer: typed !== "" && !exists && !pending ? typed : null };
}

/** Chooses an existing record or names a new one. */
export function EntityPicker({
  label,
  hideLabel = false,
  options,
  value,
  onChange,
  placeholder,
  autoFocus = false,
  id,
}: EntityPickerProps) {
  const generatedId = useId();
  const inputId = id ?? generatedId;
  const displayed = entityDisplayText(value, options);
  const [text, setText] = useState(displayed);
  // A value cleared by typing must not empty the field it was typed in.
  const clearedByTyping = useRef(false);
  useEffect(() => {
    if (clearedByTyping.current) {
      clearedByTyping.current = false;
      return;
    }
    setText(displayed);
  }, [displayed]);

  const { options: shown, offer } = entityEntries(options, text, displayed, value);
  const count = shown.length + (offer === null ? 0 : 1);
  const box = useCombobox({
    count,
    resetKey: `${text === displayed ? "" : text.trim()}\u0000${offer ?? ""}`,
    onDismiss: () => setText(displayed),
  });

  // A picker that appears with the focus (a row just added in a drawer) takes it as a drawer's first
  // field does: its second try leaves a focus the user has moved elsewhere in the form by then.
  useEffect(() => {
    if (!autoFocus) return;
    return focusFieldOnOpening(
      () => box.inputRef.current,
      () => box.inputRef.current?.closest("form") ?? null,
    );
  }, [autoFocus, box.inputRef]);

  const currentId = value !== null && "id" in value ? value.id : null;
  const entries: ComboboxEntry[] = shown.map((option) => ({
    key: `option-${option.id}`,
    label: option.name,
    current: option.id === currentId,
  }));
  if (offer !== null) entries.push({ key: "offer", label: `Add "${offer}"`, offer: true });

  const choose = (index: number, refocus: boolean) => {
    const option = shown[index];
    if (option) {
      onChange({ id: option.id });
      setText(option.name);
    } else if (offer !== null && index === shown.length) {
      onChange({ name: offer });
      setText(offer);
    } else {
      return;
    }
    box.close();
    if (refocus) box.focusFieldSoon();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (box.handleListKeys(event)) return;
    if (!box.open || count === 0) return;
    if (event.key === "Enter") {
      // Consumed, but left to bubble: listeners around it check the default-prevented flag.
      event.preventDefault();
      choose(box.active, true);
    } else if (event.key === "Tab" && !event.shiftKey && box.active < shown.length) {
      choose(box.active, false);
    }
  };

  return (
    <div data-slot="entity-picker" className="grid gap-1.5">
      <Label htmlFor={inputId} className={cn(hideLabel && "sr-only")}>
        {label}
      </Label>
      <div ref={box.rootRef} className="relative" onBlur={box.onRootBlur}>
        <Input
          ref={box.inputRef}
          id={inputId}
          value={text}
          placeholder={placeholder}
          className={value !== null ? "pr-16" : "pr-10"}
          {...comboboxInputProps(box, count)}
          onChange={(event) => {
            const next = event.target.value;
            setText(next);
            box.openList();
            if (value !== null && next !== displayed) {
              clearedByTyping.current = true;
              onChange(null);
            }
          }}
          onKeyDown={onKeyDown}
        />
        <div className="absolute top-1/2 right-1.5 flex -translate-y-1/2 items-center">
          {value !== null ? (
            <button
              type="button"
              tabIndex={-1}
              aria-label={`Clear ${label}`}
              data-slot="entity-picker-clear"
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                clearedByTyping.current = false;
                onChange(null);
                setText("");
                box.openList();
                box.inputRef.current?.focus();
              }}
              className="inline-flex size-7 items-center justify-center rounded-sm text-muted-foreground hover:bg-muted hover:text-foreground"
            >
              <X aria-hidden="true" className="size-4" />
            </button>
          ) : null}
          <ComboboxToggle box={box} label={`Toggle ${label} options`} />
        </div>
        <ComboboxList box={box} entries={entries} emptyText="No matches." onChoose={(index) => choose(index, true)} />
      </div>
    </div>
  );
}
