// The structured item search as the web UI builds it: the normal form of a query, the catalogue of
// filterable fields, the operators of each field type, lookup options and the text of a filter chip.
// The service evaluates the filters; nothing here does.
import { ownValue } from "@/lib/own-value";
import type {
  FilterCondition,
  ItemSearchContext,
  ItemSearchQuery,
  SearchContextCategory,
  SearchContextRecord,
  Tag,
} from "@/api/records";
import { ownerTypeOptions, sourceTypeOptions, assigneeTypeOptions } from "@/lib/reference-types";

export const DEFAULT_SORT = "created_at_desc";
export const DEFAULT_PER_PAGE = 50;

export const SORT_OPTIONS = [
  { value: "name_asc", label: "Name A-Z" },
  { value: "name_desc", label: "Name Z-A" },
  { value: "item_number_asc", label: "Tag ascending" },
  { value: "item_number_desc", label: "Tag descending" },
  { value: "created_at_desc", label: "Newest" },
  { value: "updated_at_desc", label: "Recently updated" },
] as const;

export const OPERATOR_LABELS: Record<string, string> = {
  contains: "contains",
  equals: "is",
  in: "is any of",
  gte: "is at least",
  lte: "is at most",
  between: "is between",
  is_empty: "is empty",
  is_not_empty: "is not empty",
};


export const operatorLabel = (operator: string): string => ownValue(OPERATOR_LABELS, operator) ?? operator;

/** A filter as the service receives it: only the members that carry something, in a fixed order. */
export function normalizeFilterCondition(filter: FilterCondition): FilterCondition {
  const result: FilterCondition = { field: filter.field, operator: filter.operator };
  if (typeof filter.category_id === "string" && filter.category_id !== "") result.category_id = filter.category_id;
  if (typeof filter.key === "string" && filter.key !== "") result.key = filter.key;
  if (Array.isArray(filter.values) && filter.values.length > 0) result.values = filter.values;
  if (filter.value !== undefined) result.value = filter.value;
  return result;
}

/** The criteria with their defaults, members in the order the service and the query key use. */
export function normalizeItemSearchQuery(query: Partial<ItemSearchQuery>): ItemSearchQuery {
  return {
    text: typeof query.text === "string" ? query.text.trim() : "",
    filters: (query.filters ?? []).map(normalizeFilterCondition),
    sort: query.sort ? query.sort : DEFAULT_SORT,
    page: query.page ?? 1,
    per_page: query.per_page ?? DEFAULT_PER_PAGE,
  };
}

/** The values a filter holds: `values`, else its single `value`. */
export function filterValues(filter: FilterCondition): (string | number | null)[] {
  if (filter.values !== undefined) return filter.values;
  if (filter.value !== undefined) return [filter.value];
  return [];
}

/** A filter that would narrow nothing: no value with any text, and an operator that needs one. */
export function isIncompleteFilter(filter: FilterCondition): boolean {
  if (filter.operator === "is_empty" || filter.operator === "is_not_empty") return false;
  return !filterValues(filter).some((value) => String(value ?? "").trim() !== "");
}

export type FieldType = "string" | "number" | "date" | "boolean" | "lookup" | "presence";

export type LookupKind =
  | "category"
  | "tag"
  | "owner"
  | "owner_type"
  | "assignee"
  | "assignee_type"
  | "location"
  | "condition"
  | "status"
  | "source"
  | "source_type"
  | "acquisition_type"
  | "warranty_status"
  | "warranty_type"
  | "identifier_type";

export interface FieldOption {
  /** The field name, or property:{categoryId}:{key} for a category property. */
  value: string;
  label: string;
  group: string;
  type: FieldType | (string & {});
  lookup?: LookupKind;
  categoryId?: string;
  key?: string;
}

const fixed = (value: string, label: string, group: string, type: FieldType, lookup?: LookupKind): FieldOption =>
  lookup ? { value, label, group, type, lookup } : { value, label, group, type };

export const FIXED_FIELD_OPTIONS: readonly FieldOption[] = [
  fixed("name", "Name", "Core", "string"),
  fixed("item_number", "Item tag", "Core", "number"),
  fixed("category_id", "Category", "Core", "lookup", "category"),
  fixed("tag_id", "Tag", "Core", "lookup", "tag"),
  fixed("created_at", "Created", "Core", "date"),
  fixed("updated_at", "Updated", "Core", "date"),
  fixed("owner_id", "Owner", "Relationships", "lookup", "owner"),
  fixed("owner_type", "Owner type", "Relationships", "lookup", "owner_type"),
  fixed("assignee_id", "Assigned to", "Relationships", "lookup", "assignee"),
  fixed("assignee_type", "Assignee type", "Relationships", "lookup", "assignee_type"),
  fixed("location_id", "Location", "Relationships", "lookup", "location"),
  fixed("condition_id", "Condition", "Relationships", "lookup", "condition"),
  fixed("status_id", "Status", "Relationships", "lookup", "status"),
  fixed("source_id", "Source", "Acquisition", "lookup", "source"),
  fixed("source_type", "Source type", "Acquisition", "lookup", "source_type"),
  fixed("acquisition_type_id", "Acquisition type", "Acquisition", "lookup", "acquisition_type"),
  fixed("acquired_at", "Acquired date", "Acquisition", "date"),
  fixed("cost", "Cost", "Acquisition", "number"),
  fixed("reference", "Reference", "Acquisition", "string"),
  fixed("warranty_status", "Warranty status", "Warranty", "lookup", "warranty_status"),
  fixed("warranty_expires_on", "Effective warranty expiry", "Warranty", "date"),
  fixed("warranty_type_id", "Warranty type", "Warranty", "lookup", "warranty_type"),
  fixed("warranty_cost", "Warranty cost", "Warranty", "number"),
  fixed("identifier_type_id", "Identifier type", "Identifiers", "lookup", "identifier_type"),
  fixed("identifier", "Identifier", "Identifiers", "string"),
  fixed("has_image", "Image", "Other", "presence"),
];

export const PROPERTY_GROUP = "Category properties";

export const propertyValue = (categoryId: string, key: string) => `property:${categoryId}:${key}`;

/** The 26 fixed fields, then one option per property of each category. */
export function buildFieldCatalogue(categories: readonly SearchContextCategory[]): FieldOption[] {
  const properties = categories.flatMap((category) =>
    category.fields.map((field) => ({
      value: propertyValue(category.id, field.name),
      label: `${category.name} -> ${field.label}`,
      group: PROPERTY_GROUP,
      type: field.type,
      categoryId: category.id,
      key: field.name,
    })),
  );
  return [...FIXED_FIELD_OPTIONS, ...properties];
}

/** The catalogue value a filter refers to. */
export function filterOptionValue(filter: FilterCondition): string {
  if (filter.field === "property" && filter.category_id && filter.key) return propertyValue(filter.category_id, filter.key);
  return filter.field;
}

export function optionForFilter(filter: FilterCondition, catalogue: readonly FieldOption[]): FieldOption | undefined {
  const value = filterOptionValue(filter);
  return catalogue.find((option) => option.value === value);
}

const OPERATORS_BY_TYPE: Record<string, readonly string[]> = {
  lookup: ["equals", "is_empty", "is_not_empty"],
  number: ["equals", "gte", "lte", "between", "is_empty", "is_not_empty"],
  date: ["equals", "gte", "lte", "between", "is_empty", "is_not_empty"],
  boolean: ["equals", "is_empty", "is_not_empty"],
  presence: ["is_empty", "is_not_empty"],
};
const STRING_OPERATORS = ["contains", "equals", "in", "is_empty", "is_not_empty"] as const;

/** The operators of a field's type with their labels; the first is the default of a new filter. */
export function operatorsForFieldType(option: Pick<FieldOption, "type">): { value: string; label: string }[] {
  const operators = ownValue(OPERATORS_BY_TYPE, option.type) ?? STRING_OPERATORS;
  return operators.map((value) => ({ value, label: operatorLabel(value) }));
}

/** The lists of a search context that the filter editor reads; empty until the context has loaded. */
export interface FilterLookupLists {
  categories: readonly SearchContextCategory[];
  locations: readonly SearchContextRecord[];
  conditions: readonly SearchContextRecord[];
  statuses: readonly SearchContextRecord[];
  owners: readonly SearchContextRecord[];
  assignees: readonly SearchContextRecord[];
  sources: readonly SearchContextRecord[];
  acquisitionTypes: readonly SearchContextRecord[];
  warrantyTypes: readonly SearchContextRecord[];
  identifierTypes: readonly SearchContextRecord[];
  tags: readonly Pick<Tag, "id" | "name">[];
}

export const EMPTY_LOOKUP_LISTS: FilterLookupLists = {
  categories: [],
  locations: [],
  conditions: [],
  statuses: [],
  owners: [],
  assignees: [],
  sources: [],
  acquisitionTypes: [],
  warrantyTypes: [],
  identifierTypes: [],
  tags: [],
};

export interface LookupOption {
  key: string;
  label: string;
}

const WARRANTY_STATUS_OPTIONS: readonly LookupOption[] = [
  { key: "active", label: "Active" },
  { key: "expiring_soon", label: "Expiring soon" },
  { key: "recently_expired", label: "Recently expired" },
  { key: "expired", label: "Expired" },
  { key: "no_warranty", label: "No warranty" },
];

// The filter's own wording: "Ecommerce store", not the reference list's "E-commerce store".
const SOURCE_TYPE_OPTIONS: readonly LookupOption[] = sourceTypeOptions.map(({ value, label }) => ({
  key: value,
  label: value === "ecommerce_store" ? "Ecommerce store" : label,
}));

const typeOptions = (options: readonly { value: string; label: string }[]): LookupOption[] =>
  options.map(({ value, label }) => ({ key: value, label }));

const records = (list: readonly { id: number; name: string }[]): LookupOption[] =>
  list.map((record) => ({ key: String(record.id), label: record.name }));

/** The choices of a lookup field, as option key and label. */
export function lookupOptions(option: Pick<FieldOption, "lookup">, lists: FilterLookupLists): LookupOption[] {
  switch (option.lookup) {
    case "category":
      return lists.categories.map((category) => ({ key: category.id, label: category.name }));
    case "owner":
      return records(lists.owners);
    case "assignee":
      return records(lists.assignees);
    case "location":
      return records(lists.locations);
    case "condition":
      return records(lists.conditions);
    case "status":
      return records(lists.statuses);
    case "source":
      return records(lists.sources);
    case "acquisition_type":
      return records(lists.acquisitionTypes);
    case "warranty_type":
      return records(lists.warrantyTypes);
    case "identifier_type":
      return records(lists.identifierTypes);
    case "tag":
      return records(lists.tags);
    case "owner_type":
      return typeOptions(ownerTypeOptions);
    case "assignee_type":
      return typeOptions(assigneeTypeOptions);
    case "source_type":
      return [...SOURCE_TYPE_OPTIONS];
    case "warranty_status":
      return [...WARRANTY_STATUS_OPTIONS];
    default:
      return [];
  }
}

/** The one-line text of an applied filter. */
export function filterChipText(
  filter: FilterCondition,
  catalogue: readonly FieldOption[],
  lists: FilterLookupLists,
): string {
  const option = optionForFilter(filter, catalogue);
  const fieldText = option?.label ?? filter.field;
  const operatorText = operatorLabel(filter.operator);
  if (filter.field === "has_image") return filter.operator === "is_empty" ? "Without image" : "With image";
  if (filter.operator === "is_empty" || filter.operator === "is_not_empty") return `${fieldText} ${operatorText}`;
  const choices = option ? lookupOptions(option, lists) : [];
  const shown = filterValues(filter)
    .map((value) => {
      const text = String(value ?? "");
      return choices.find((choice) => choice.key === text)?.label ?? text;
    })
    .join(", ");
  return `${fieldText} ${operatorText} ${shown === "" ? "..." : shown}`;
}

/** The filter a chosen field starts with: nothing of the previous filter carries over. */
export function newFilterForOption(option: FieldOption): FilterCondition {
  const operator = operatorsForFieldType(option)[0]!.value;
  if (option.categoryId !== undefined && option.key !== undefined) {
    return { field: "property", operator, category_id: option.categoryId, key: option.key, value: "" };
  }
  return { field: option.value, operator, value: "" };
}

/** A new operator keeps the field and starts with empty values. */
export function withOperator(filter: FilterCondition, operator: string): FilterCondition {
  const result: FilterCondition = { field: filter.field, operator };
  if (filter.category_id !== undefined) result.category_id = filter.category_id;
  if (filter.key !== undefined) result.key = filter.key;
  return { ...result, value: "", values: [] };
}

export interface FieldGroup {
  key: string;
  label: string;
  /** The category of a property group. */
  category?: SearchContextCategory;
  options: { option: FieldOption; label: string }[];
}

/** The text after the first "->": how a property is named inside its category. */
export function shortFieldLabel(label: string): string {
  const at = label.indexOf("->");
  return at === -1 ? label : label.slice(at + 2).trim();
}

/** The catalogue grouped for the field picker, narrowed by a search text. */
export function groupFieldOptions(
  catalogue: readonly FieldOption[],
  categories: readonly SearchContextCategory[],
  search: string,
): FieldGroup[] {
  const needle = search.trim().toLowerCase();
  const matching = needle === "" ? catalogue : catalogue.filter((option) => option.label.toLowerCase().includes(needle));
  const fixedGroups = new Map<string, FieldGroup>();
  const categoryGroups = new Map<string, FieldGroup>();
  for (const option of matching) {
    if (option.categoryId === undefined) {
      let group = fixedGroups.get(option.group);
      if (!group) fixedGroups.set(option.group, (group = { key: option.group, label: option.group, options: [] }));
      group.options.push({ option, label: option.label });
      continue;
    }
    const key = `category:${option.categoryId}`;
    let group = categoryGroups.get(key);
    if (!group) {
      const category = categories.find((entry) => entry.id === option.categoryId);
      if (!category) continue;
      categoryGroups.set(key, (group = { key, label: category.name, category, options: [] }));
    }
    group.options.push({ option, label: shortFieldLabel(option.label) });
  }
  return [...fixedGroups.values(), ...categoryGroups.values()];
}

/** The filters to apply when the drawer closes, or null when they equal the applied ones. */
export function draftToApply(draft: readonly FilterCondition[], applied: readonly FilterCondition[]): FilterCondition[] | null {
  const complete = draft.filter((filter) => !isIncompleteFilter(filter));
  return JSON.stringify(complete) === JSON.stringify(applied) ? null : complete;
}

export function lookupListsOf(context: ItemSearchContext | undefined): FilterLookupLists {
  if (!context) return EMPTY_LOOKUP_LISTS;
  return {
    categories: context.categories ?? [],
    locations: context.locations ?? [],
    conditions: context.conditions ?? [],
    statuses: context.statuses ?? [],
    owners: context.owners ?? [],
    assignees: context.assignees ?? [],
    sources: context.sources ?? [],
    acquisitionTypes: context.acquisition_types ?? [],
    warrantyTypes: context.warranty_types ?? [],
    identifierTypes: context.identifier_types ?? [],
    tags: context.tags ?? [],
  };
}
