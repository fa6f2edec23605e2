import type { FilterCondition } from "@/api/records";
import { DatePicker } from "@/components/inputs/date-picker";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { lookupOptions, type FieldOption, type FilterLookupLists } from "./search-model";

export interface FilterValueEditorProps {
  filter: FilterCondition;
  option: FieldOption;
  lists: FilterLookupLists;
  onChange: (filter: FilterCondition) => void;
}

const BOOLEAN_OPTIONS = [
  { key: "true", label: "Yes" },
  { key: "false", label: "No" },
];

const text = (value: unknown) => (value === undefined || value === null ? "" : String(value));

/** The input of one bound or value, by the field's type. */
function ValueInput({
  option,
  label,
  placeholder = label,
  value,
  onChange,
}: {
  option: FieldOption;
  label: string;
  placeholder?: string;
  value: string;
  onChange: (value: string) => void;
}) {
  if (option.type === "date") {
    return <DatePicker value={value} onChange={onChange} aria-label={label} placeholder={placeholder} className="min-w-0" />;
  }
  return (
    <Input
      size="sm"
      type={option.type === "number" ? "number" : "text"}
      aria-label={label}
      placeholder={placeholder}
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

/** The value cell of a filter row, by the operator shown. */
export function FilterValueEditor({ filter, option, lists, onChange }: FilterValueEditorProps) {
  const { operator } = filter;
  if (operator === "is_empty" || operator === "is_not_empty") return <div aria-hidden="true" className="hidden sm:block" />;

  if (operator === "between") {
    const [from = "", to = ""] = (filter.values ?? []).map(text);
    return (
      <div className="grid grid-cols-2 gap-2">
        <ValueInput option={option} label="From" value={from} onChange={(next) => onChange({ ...filter, values: [next, to] })} />
        <ValueInput option={option} label="To" value={to} onChange={(next) => onChange({ ...filter, values: [from, next] })} />
      </div>
    );
  }

  if (operator === "in") {
    return (
      <Input
        size="sm"
        aria-label="Values"
        placeholder="One, two, three"
        defaultValue={(filter.values ?? []).join(", ")}
        onChange={(event) =>
          onChange({
            ...filter,
            values: event.target.value
              .split(",")
              .map((part) => part.trim())
              .filter((part) => part !== ""),
          })
        }
      />
    );
  }

  const choices = option.type === "boolean" ? BOOLEAN_OPTIONS : lookupOptions(option, lists);
  if (choices.length > 0) {
    return (
      <Select size="sm" aria-label="Value" value={text(filter.value)} onChange={(event) => onChange({ ...filter, value: event.target.value })}>
        <option value="">Choose…</option>
        {choices.map((choice) => (
          <option key={choice.key} value={choice.key}>
            {choice.label}
          </option>
        ))}
        {/* A value without its option (a lookup not loaded yet) still shows. */}
        {filter.value !== undefined && text(filter.value) !== "" && !choices.some((choice) => choice.key === text(filter.value)) ? (
          <option value={text(filter.value)}>{text(filter.value)}</option>
        ) : null}
      </Select>
    );
  }

  return <ValueInput option={option} label="Value" value={text(filter.value)} onChange={(next) => onChange({ ...filter, value: next })} />;
}
