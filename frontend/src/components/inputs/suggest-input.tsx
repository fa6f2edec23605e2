import { useId, type KeyboardEvent } from "react";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { ComboboxList, ComboboxToggle, comboboxInputProps, type ComboboxEntry } from "./combobox-parts";
import { useCombobox } from "./use-combobox";

const EMPTY_FILTER_LIMIT = 6;

export interface SuggestInputProps {
  label: string;
  value: string;
  /** Fires on every keystroke with the raw text, and with an option's text when one is chosen. */
  onChange: (value: string) => void;
  options: string[];
  placeholder?: string;
  /** The field's id; generated when absent. */
  id?: string;
}

/** What the list of a suggest input holds for a text: matching options, then an offer of the text. */
export function suggestEntries(options: string[], text: string): { options: string[]; offer: string | null } {
  const filter = text.trim();
  if (filter === "") return { options: options.slice(0, EMPTY_FILTER_LIMIT), offer: null };
  const lower = filter.toLowerCase();
  const matches = options.filter((option) => option.toLowerCase().includes(lower));
  const exact = options.some((option) => option.toLowerCase() === lower);
  return { options: matches, offer: exact ? null : filter };
}

/** Free text with suggestions. */
export function SuggestInput({ label, value, onChange, options, placeholder, id }: SuggestInputProps) {
  const generatedId = useId();
  const inputId = id ?? generatedId;
  const { options: shown, offer } = suggestEntries(options, value);
  const texts = offer === null ? shown : [...shown, offer];
  const box = useCombobox({ count: texts.length, resetKey: `${value.trim()}\u0000${offer ?? ""}` });

  const entries: ComboboxEntry[] = shown.map((option, index) => ({
    key: `option-${index}`,
    label: option,
    current: option === value,
  }));
  if (offer !== null) entries.push({ key: "offer", label: `Use "${offer}"`, offer: true });

  const choose = (index: number, refocus: boolean) => {
    const text = texts[index];
    if (text === undefined) return;
    onChange(text);
    box.close();
    if (refocus) box.focusFieldSoon();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (box.handleListKeys(event)) return;
    if (!box.open || texts.length === 0) return;
    if (event.key === "Enter") {
      event.preventDefault();
      event.stopPropagation();
      choose(box.active, true);
    } else if (event.key === "Tab" && !event.shiftKey) {
      choose(box.active, false);
    }
  };

  return (
    <div data-slot="suggest-input" className="grid gap-1.5">
      <Label htmlFor={inputId}>{label}</Label>
      <div ref={box.rootRef} className="relative" onBlur={box.onRootBlur}>
        <Input
          ref={box.inputRef}
          id={inputId}
          value={value}
          placeholder={placeholder}
          className="pr-10"
          {...comboboxInputProps(box, texts.length)}
          onChange={(event) => {
            onChange(event.target.value);
            box.openList();
          }}
          onKeyDown={onKeyDown}
        />
        <ComboboxToggle
          box={box}
          label={`Toggle ${label} suggestions`}
          className="absolute top-1/2 right-1.5 -translate-y-1/2"
        />
        <ComboboxList
          box={box}
          entries={entries}
          emptyText="No suggestions yet."
          onChoose={(index) => choose(index, true)}
        />
      </div>
    </div>
  );
}
