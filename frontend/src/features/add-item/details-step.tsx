import { useEffect, useRef, type KeyboardEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import type { Category } from "@/api/records";
import { categoryIcon } from "@/components/inputs/category-icon";
import { CategoryFieldInput } from "@/components/inputs/category-field-input";
import { TagInput } from "@/components/inputs/tag-input";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { categoryFieldValuesQuery } from "@/features/item-details/editors/reference-queries";
import { tagsQuery } from "@/features/tags/queries";
import { Textarea } from "@/features/item-details/editors/textarea";
import { cn } from "@/lib/utils";
import { detectBarcode, isLookupCategory } from "./barcode";
import type { AddItemForm } from "./form";
import { lookupResultText, type LookupResult } from "./lookup-merge";
import { renderNameTemplate } from "./name-template";
import { useSoonFocus } from "./use-soon-focus";

export interface DetailsStepProps {
  databaseId: number;
  category: Category;
  form: AddItemForm;
  update: (change: (form: AddItemForm) => AddItemForm) => void;
  /** The term of the lookup running now, or null. */
  lookupTerm: string | null;
  lookupResult: LookupResult | null;
  onNameTyped: () => void;
  lookup: (term: string) => void;
  initialTerm: string | null;
  consumeInitialTerm: () => void;
}

function LookupStatus({ category, term }: { category: Category; term: string }) {
  const Icon = categoryIcon(category);
  return (
    <div role="status" aria-live="polite" className="flex flex-col items-center gap-3 py-12 text-center">
      <span className="relative flex size-14 items-center justify-center">
        <span aria-hidden="true" className="absolute inset-0 animate-spin rounded-full border-2 border-muted border-t-primary" />
        <Icon aria-hidden="true" className="size-5 text-primary" />
      </span>
      <p className="font-medium break-all">Looking up {term}</p>
      <p className="text-sm text-muted-foreground">Searching external sources for {category.name.toLowerCase()} details…</p>
    </div>
  );
}

/** The template's name follows the properties until the user types a name of their own. */
function useAutomaticName(category: Category, form: AddItemForm, update: DetailsStepProps["update"]) {
  const on = useRef(true);
  const last = useRef<string | null>(null);
  useEffect(() => {
    on.current = true;
    last.current = null;
  }, [category.id]);
  const result = renderNameTemplate(category.name_template, form.propertyValues);
  useEffect(() => {
    if (!on.current) return;
    if (result === null) {
      if (last.current !== null && form.name === last.current) update((f) => ({ ...f, name: "" }));
      last.current = null;
    } else if (form.name.trim() === "" || form.name === last.current) {
      last.current = result;
      if (form.name !== result) update((f) => ({ ...f, name: result }));
    }
  }, [result, form.name, update]);
  return () => {
    on.current = false;
  };
}

export function DetailsStep(props: DetailsStepProps) {
  const { databaseId, category, form, update, lookupTerm, lookupResult, lookup, initialTerm, consumeInitialTerm } = props;
  const nameRef = useRef<HTMLInputElement>(null);
  const lookupApplies = isLookupCategory(category.id);
  const tags = useQuery(tagsQuery(databaseId));
  const hasSuggestions = category.fields.some((f) => f.selectable && f.type === "string");
  const values = useQuery(categoryFieldValuesQuery(databaseId, category.id, hasSuggestions));
  const stopAutomaticName = useAutomaticName(category, form, update);
  useSoonFocus(nameRef, lookupTerm === null, true);

  useEffect(() => {
    if (initialTerm === null) return;
    lookup(initialTerm);
    consumeInitialTerm();
  }, [initialTerm, lookup, consumeInitialTerm]);

  if (lookupTerm !== null) return <LookupStatus category={category} term={lookupTerm} />;

  const label = category.name_label ?? "Name";
  const nameLabel = lookupApplies ? `Search or ${label.toLowerCase()}` : label;
  const placeholder = lookupApplies ? `Scan a barcode or enter ${label.toLowerCase()}, then press Enter` : label;
  const onNameKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.metaKey || event.ctrlKey || event.altKey || event.nativeEvent.isComposing) return;
    if (lookupApplies && form.name.trim() !== "" && detectBarcode(form.name)) {
      event.preventDefault();
      lookup(form.name);
    }
  };

  return (
    <div className="grid gap-4">
      <div className="grid gap-1.5">
        <Label htmlFor="item-name">{nameLabel}</Label>
        <Input
          ref={nameRef}
          id="item-name"
          value={form.name}
          placeholder={placeholder}
          autoComplete="off"
          onKeyDown={onNameKeyDown}
          onChange={(event) => {
            const name = event.target.value;
            stopAutomaticName();
            props.onNameTyped();
            update((f) => ({ ...f, name }));
          }}
        />
        {lookupResult ? (
          <p className={cn("text-sm", lookupResult.kind === "error" ? "text-destructive" : "text-muted-foreground")}>{lookupResultText(lookupResult)}</p>
        ) : null}
      </div>
      {category.fields.length > 0 ? (
        <div className="grid gap-4 sm:grid-cols-2">
          {category.fields.map((field) => (
            <CategoryFieldInput
              key={field.name}
              field={field}
              value={form.propertyValues[field.name] ?? ""}
              suggestedValues={values.data?.[field.name] ?? []}
              onChange={(value) => update((f) => ({ ...f, propertyValues: { ...f.propertyValues, [field.name]: value } }))}
            />
          ))}
        </div>
      ) : null}
      <TagInput
        label="Tags"
        selectedNames={form.tagNames}
        onChange={(tagNames) => update((f) => ({ ...f, tagNames }))}
        options={tags.data ?? []}
        placeholder="Search or add tags"
      />
      <div className="grid gap-1.5">
        <Label htmlFor="item-notes">Notes</Label>
        <Textarea id="item-notes" rows={5} value={form.notes} onChange={(event) => update((f) => ({ ...f, notes: event.target.value }))} />
      </div>
    </div>
  );
}
