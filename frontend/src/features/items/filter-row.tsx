import { Trash2 } from "lucide-react";
import type { FilterCondition } from "@/api/records";
import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { FilterFieldPicker } from "./filter-field-picker";
import { FilterValueEditor } from "./filter-value-editor";
import { operatorsForFieldType, optionForFilter, withOperator, type FieldOption, type FilterLookupLists } from "./search-model";

export interface FilterRowProps {
  filter: FilterCondition;
  catalogue: readonly FieldOption[];
  lists: FilterLookupLists;
  onChange: (filter: FilterCondition) => void;
  onRemove: () => void;
}

/** One filter of the drawer: field, operator, value and a remove button. */
export function FilterRow({ filter, catalogue, lists, onChange, onRemove }: FilterRowProps) {
  // A filter whose field is not in the catalogue is shown as the first field, and stays unchanged
  // until edited.
  const option = optionForFilter(filter, catalogue) ?? catalogue[0]!;
  const operators = operatorsForFieldType(option);
  const operator = operators.some((entry) => entry.value === filter.operator) ? filter.operator : operators[0]!.value;
  const shown = operator === filter.operator ? filter : { ...filter, operator };
  return (
    <div
      data-slot="filter-row"
      className="grid gap-2 rounded-lg border bg-background/40 p-2.5 sm:grid-cols-[1.4fr_0.85fr_1fr_auto] sm:items-center"
    >
      <FilterFieldPicker filter={filter} catalogue={catalogue} categories={lists.categories} onChange={onChange} />
      <Select size="sm" aria-label="Operator" value={operator} onChange={(event) => onChange(withOperator(filter, event.target.value))}>
        {operators.map((entry) => (
          <option key={entry.value} value={entry.value}>
            {entry.label}
          </option>
        ))}
      </Select>
      <FilterValueEditor filter={shown} option={option} lists={lists} onChange={onChange} />
      <Button variant="ghost" size="icon-sm" aria-label="Remove filter" onClick={onRemove} className="justify-self-end">
        <Trash2 aria-hidden="true" />
      </Button>
    </div>
  );
}
