import { useId, useState, type KeyboardEvent } from "react";
import type { Tag } from "@/api/records";
import { Label } from "@/components/ui/label";
import { cn } from "@/lib/utils";
import { ComboboxList, comboboxInputProps, type ComboboxEntry } from "./combobox-parts";
import { TagChip } from "./tag-chip";
import { normalizeTagName, sameTagName, validateTagName } from "./tag-names";
import { useCombobox } from "./use-combobox";

const OPTION_LIMIT = 8;

export interface TagInputProps {
  label: string;
  selectedNames: string[];
  onChange: (names: string[]) => void;
  options: Pick<Tag, "id" | "name" | "color">[];
  /** Shown only while nothing is chosen. */
  placeholder?: string;
  allowCreate?: boolean;
  id?: string;
}

type TagOption = TagInputProps["options"][number];

export interface TagEntries {
  query: string;
  options: TagOption[];
  /** The query offered as a new tag. */
  creatable: string | null;
  /** The rule the query breaks, shown under the box. */
  problem: string | null;
}

export function tagEntries(options: TagOption[], selected: string[], text: string, allowCreate: boolean): TagEntries {
  const query = normalizeTagName(text);
  const lower = query.toLowerCase();
  const chosen = (name: string) => selected.some((entry) => sameTagName(entry, name));
  const shown = options
    .filter((tag) => !chosen(tag.name) && tag.name.toLowerCase().includes(lower))
    .slice(0, OPTION_LIMIT);
  const problem = allowCreate && query !== "" ? validateTagName(query) : null;
  const exists = options.some((tag) => sameTagName(tag.name, query));
  const creatable = allowCreate && query !== "" && !chosen(query) && problem === null && !exists ? query : null;
  return { query, options: shown, creatable, problem };
}

/** Chooses tags by name, offering the existing ones and creating new names. */
export function TagInput({
  label,
  selectedNames,
  onChange,
  options,
  placeholder,
  allowCreate = true,
  id,
}: TagInputProps) {
  const generatedId = useId();
  const inputId = id ?? generatedId;
  const problemId = `${inputId}-problem`;
  const [text, setText] = useState("");
  const entries = tagEntries(options, selectedNames, text, allowCreate);
  const names = entries.creatable === null ? entries.options.map((tag) => tag.name) : [...entries.options.map((tag) => tag.name), entries.creatable];
  const box = useCombobox({ count: names.length, resetKey: `${entries.query}\u0000${entries.creatable ?? ""}` });

  const add = (raw: string, refocus: boolean) => {
    const name = normalizeTagName(raw);
    if (validateTagName(name) !== null) return;
    if (selectedNames.some((entry) => sameTagName(entry, name))) return;
    const existing = options.find((tag) => sameTagName(tag.name, name));
    onChange([...selectedNames, existing?.name ?? name]);
    setText("");
    box.close();
    if (refocus) box.focusFieldSoon();
  };

  const remove = (name: string) => onChange(selectedNames.filter((entry) => !sameTagName(entry, name)));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (box.handleListKeys(event)) return;
    if (event.key === "Enter") {
      const activeOption = box.open ? entries.options[box.active] : undefined;
      const name =
        activeOption?.name ??
        entries.creatable ??
        options.find((tag) => entries.query !== "" && sameTagName(tag.name, entries.query))?.name;
      if (name !== undefined) {
        event.preventDefault();
        event.stopPropagation();
        add(name, true);
      } else if (entries.query === "") {
        box.close();
      } else {
        event.preventDefault();
        event.stopPropagation();
      }
    } else if (event.key === "Tab" && !event.shiftKey && box.open && names.length > 0) {
      const name = entries.options[box.active]?.name ?? entries.creatable;
      if (name) add(name, false);
    } else if (event.key === "Backspace" && text === "" && selectedNames.length > 0) {
      onChange(selectedNames.slice(0, -1));
    }
  };

  const comboEntries: ComboboxEntry[] = entries.options.map((tag) => ({ key: `tag-${tag.id}`, label: tag.name }));
  if (entries.creatable !== null) comboEntries.push({ key: "create", label: `Create ${entries.creatable}`, offer: true });

  return (
    <div data-slot="tag-input" className="grid gap-1.5">
      <Label htmlFor={inputId}>{label}</Label>
      <div ref={box.rootRef} className="relative" onBlur={box.onRootBlur}>
        <div
          data-slot="tag-input-box"
          onMouseDown={(event) => {
            if (event.target === event.currentTarget) {
              event.preventDefault();
              box.inputRef.current?.focus();
            }
          }}
          className={cn(
            "flex min-h-10 w-full flex-wrap items-center gap-1 rounded-sm border border-input bg-muted px-2 py-1.5 text-sm dark:bg-input/30",
            "focus-within:border-ring/70 focus-within:ring-1 focus-within:ring-ring/25",
            entries.problem !== null && "border-destructive",
          )}
        >
          {selectedNames.map((name) => (
            <TagChip
              key={name.toLowerCase()}
              tag={options.find((tag) => sameTagName(tag.name, name)) ?? null}
              name={name}
              onRemove={() => remove(name)}
            />
          ))}
          <input
            ref={box.inputRef}
            id={inputId}
            value={text}
            placeholder={selectedNames.length === 0 ? placeholder : undefined}
            autoComplete="off"
            aria-invalid={entries.problem !== null ? true : undefined}
            aria-describedby={entries.problem !== null ? problemId : undefined}
            {...comboboxInputProps(box, names.length)}
            onChange={(event) => {
              setText(event.target.value);
              box.openList();
            }}
            onKeyDown={onKeyDown}
            className="h-6 min-w-24 flex-1 bg-transparent outline-none placeholder:text-muted-foreground"
          />
        </div>
        <ComboboxList
          box={box}
          entries={comboEntries}
          emptyText="No matching tags."
          onChoose={(index) => {
            const name = names[index];
            if (name !== undefined) add(name, true);
          }}
        />
      </div>
      {entries.problem !== null ? (
        <p id={problemId} className="text-xs text-destructive">
          {entries.problem}
        </p>
      ) : null}
    </div>
  );
}
