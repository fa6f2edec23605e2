import type { CategoryField } from "@/api/records";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { DatePicker } from "./date-picker";
import { SuggestInput } from "./suggest-input";

export interface CategoryFieldInputProps {
  field: CategoryField;
  value: string;
  suggestedValues: string[];
  onChange: (value: string) => void;
}

/** The field's options, then the suggested values: no blanks, no repeats (the first stays). */
export function fieldSuggestions(field: Pick<CategoryField, "options">, suggestedValues: string[]): string[] {
  const seen = new Set<string>();
  const result: string[] = [];
  for (const entry of [...(field.options ?? []), ...suggestedValues]) {
    const key = entry.trim();
    if (key === "" || seen.has(key)) continue;
    seen.add(key);
    result.push(entry);
  }
  return result;
}

/** The input of one category property, by the field's type. */
export function CategoryFieldInput({ field, value, suggestedValues, onChange }: CategoryFieldInputProps) {
  const id = `property-${field.name}`;
  if (field.type === "boolean") {
    return (
      <div data-slot="category-field-input" className="grid gap-1.5">
        <Label id={`${id}-label`} htmlFor={id}>
          {field.label}
        </Label>
        {/* Named by its field; the visible "Yes" only says what a tick means. */}
        <Label className="font-normal">
          <Checkbox
            id={id}
            aria-labelledby={`${id}-label`}
            checked={value === "true"}
            onCheckedChange={(checked) => onChange(checked ? "true" : "")}
          />
          Yes
        </Label>
      </div>
    );
  }
  const suggestions = fieldSuggestions(field, suggestedValues);
  if (field.type === "string" && (field.selectable || suggestions.length > 0)) {
    return (
      <SuggestInput id={id} label={field.label} value={value} onChange={onChange} options={suggestions} placeholder={field.label} />
    );
  }
  if (field.type === "date") {
    return (
      <div data-slot="category-field-input" className="grid gap-1.5">
        <Label htmlFor={id}>{field.label}</Label>
        <DatePicker id={id} value={value} onChange={onChange} placeholder={field.label} />
      </div>
    );
  }
  const unit = field.unit?.trim() ? field.unit.trim() : null;
  return (
    <div data-slot="category-field-input" className="grid gap-1.5">
      <Label htmlFor={id}>{field.label}</Label>
      <div className="relative">
        <Input
          id={id}
          type={field.type === "number" ? "number" : "text"}
          value={value}
          placeholder={field.label}
          onChange={(event) => onChange(event.target.value)}
          className={unit ? "pr-12" : undefined}
        />
        {unit ? (
          <span className="pointer-events-none absolute top-1/2 right-3 -translate-y-1/2 text-sm text-muted-foreground">
            {unit}
          </span>
        ) : null}
      </div>
    </div>
  );
}
