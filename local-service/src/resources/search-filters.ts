// Structured filters of the item search: read and checked (every problem gets its own sentence,
// numbered by the filter), then evaluated over the items of one database. All filters must hold.
import { LIMITS } from "../http/limits.ts";
import type { CategoryRecord } from "../store/records.ts";

export const MAX_FILTERS = 50;

type FieldType = "string" | "number" | "date" | "boolean" | "lookup" | "presence";

/** The fields that can be filtered, with the label their messages use. */
export const FILTER_FIELDS: Record<string, { label: string; type: FieldType }> = {
  name: { label: "Name", type: "string" },
  item_number: { label: "Item tag", type: "number" },
  category_id: { label: "Category", type: "lookup" },
  tag_id: { label: "Tag", type: "lookup" },
  created_at: { label: "Created", type: "date" },
  updated_at: { label: "Updated", type: "date" },
  owner_id: { label: "Owner", type: "lookup" },
  owner_type: { label: "Owner type", type: "lookup" },
  assignee_id: { label: "Assigned to", type: "lookup" },
  assignee_type: { label: "Assignee type", type: "lookup" },
  location_id: { label: "Location", type: "lookup" },
  condition_id: { label: "Condition", type: "lookup" },
  status_id: { label: "Status", type: "lookup" },
  source_id: { label: "Source", type: "lookup" },
  source_type: { label: "Source type", type: "lookup" },
  acquisition_type_id: { label: "Acquisition type", type: "lookup" },
  acquired_at: { label: "Acquired date", type: "date" },
  cost: { label: "Cost", type: "number" },
  reference: { label: "Reference", type: "string" },
  warranty_status: { label: "Warranty status", type: "lookup" },
  warranty_expires_on: { label: "Effective warranty expiry", type: "date" },
  warranty_type_id: { label: "Warranty type", type: "lookup" },
  warranty_cost: { label: "Warranty cost", type: "number" },
  identifier_type_id: { label: "Identifier type", type: "lookup" },
  identifier: { label: "Identifier", type: "string" },
  has_image: { label: "Image", type: "presence" },
  loan_status: { label: "Loan status", type: "lookup" },
};

/** Lookups whose values are record ids (the others hold fixed keys, category ids included). */
const ID_LOOKUPS = new Set([
  "tag_id",
  "owner_id",
  "assignee_id",
  "location_id",
  "condition_id",
  "status_id",
  "source_id",
  "acquisition_type_id",
  "warranty_type_id",
  "identifier_type_id",
]);

const OPERATORS: Record<FieldType, readonly string[]> = {
  lookup: ["equals", "is_empty", "is_not_empty"],
  number: ["equals", "gte", "lte", "between", "is_empty", "is_not_empty"],
  date: ["equals", "gte", "lte", "between", "is_empty", "is_not_empty"],
  boolean: ["equals", "is_empty", "is_not_empty"],
  presence: ["is_empty", "is_not_empty"],
  string: ["contains", "equals", "in", "is_empty", "is_not_empty"],
};
const ALL_OPERATORS = new Set(Object.values(OPERATORS).flat());

/** A checked filter: the values already in the form its field compares. */
export interface Filter {
  /** The catalogue field, or `property`. */
  field: string;
  type: FieldType;
  operator: string;
  category_id?: string;
  key?: string;
  /** Texts lower-cased, numbers as numbers, dates as YYYY-MM-DD, ids as numbers (NaN for none). */
  values: (string | number | null)[];
}

const has = (object: object, key: string) => Object.prototype.hasOwnProperty.call(object, key);
const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

const DECIMAL = /^-?\d+(\.\d+)?$/;
const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function isRealDate(text: string): boolean {
  const match = ISO_DATE.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

/** Reads the `filters` member of a query: the checked filters, and one sentence per problem. */
export function readFilters(raw: unknown, categories: (id: string) => CategoryRecord | undefined): { filters: Filter[]; errors: string[] } {
  const errors: string[] = [];
  if (raw === undefined || raw === null) return { filters: [], errors };
  if (!Array.isArray(raw)) return { filters: [], errors: ["Filters must be a list."] };
  if (raw.length > MAX_FILTERS) return { filters: [], errors: [`Use at most ${MAX_FILTERS} filters.`] };
  const filters: Filter[] = [];
  raw.forEach((entry, index) => {
    const at = `Filter ${index + 1}`;
    if (!isObject(entry)) {
      errors.push(`${at} must be an object.`);
      return;
    }
    const filter = readFilter(entry, at, categories, errors);
    if (filter) filters.push(filter);
  });
  return { filters, errors };
}

function readFilter(
  entry: Record<string, unknown>,
  at: string,
  categories: (id: string) => CategoryRecord | undefined,
  errors: string[],
): Filter | null {
  const { field, operator } = entry;
  if (typeof field !== "string" || field === "") {
    errors.push(`${at} needs a field.`);
    return null;
  }
  let label: string;
  let type: FieldType;
  const extra: Pick<Filter, "category_id" | "key"> = {};
  if (field === "property") {
    const categoryId = entry.category_id;
    const category = typeof categoryId === "string" ? categories(categoryId) : undefined;
    if (!category) {
      errors.push(`${at}: a property filter needs the id of an existing category.`);
      return null;
    }
    const definition = category.fields.find((f) => f.name === entry.key);
    if (!definition) {
      errors.push(`${at}: ${category.name} has no property ${typeof entry.key === "string" && entry.key !== "" ? entry.key : "without a key"}.`);
      return null;
    }
    label = `${category.name} -> ${definition.label}`;
    type = definition.type;
    extra.category_id = category.id;
    extra.key = definition.name;
  } else if (has(FILTER_FIELDS, field)) {
    ({ label, type } = FILTER_FIELDS[field]!);
  } else {
    errors.push(`${at}: ${field} is not a field that can be filtered.`);
    return null;
  }
  if (typeof operator !== "string" || !ALL_OPERATORS.has(operator)) {
    errors.push(`${at}: ${typeof operator === "string" && operator !== "" ? operator : "the operator"} is not an operator.`);
    return null;
  }
  if (!OPERATORS[type].includes(operator)) {
    errors.push(`${at}: ${label} can't use ${operator}.`);
    return null;
  }
  if (operator === "is_empty" || operator === "is_not_empty") return { field, type, operator, ...extra, values: [] };

  // `values` wins over `value`.
  let raw: unknown[];
  if (entry.values !== undefined && !(Array.isArray(entry.values) && entry.values.length === 0)) {
    if (!Array.isArray(entry.values) || !entry.values.every((v) => typeof v === "string" || typeof v === "number")) {
      errors.push(`${at}: values must be a list of texts.`);
      return null;
    }
    raw = entry.values;
  } else if (entry.value !== undefined && entry.value !== null) {
    if (typeof entry.value !== "string" && typeof entry.value !== "number") {
      errors.push(`${at}: the value must be a text.`);
      return null;
    }
    raw = [entry.value];
  } else {
    raw = [];
  }
  const texts = raw.map((v) => String(v).trim());
  if (texts.some((text) => text.length > LIMITS.defaultTextLength)) {
    errors.push(`${at}: a value may hold at most ${LIMITS.defaultTextLength} characters.`);
    return null;
  }

  if (operator === "in" && texts.filter((t) => t !== "").length === 0) {
    errors.push(`${at}: ${label} is any of needs at least one value.`);
    return null;
  }
  if (operator === "between") {
    if (texts.length !== 2) {
      errors.push(`${at}: ${label} is between needs two values, from and to.`);
      return null;
    }
    if (texts[0] === "" && texts[1] === "") {
      errors.push(`${at}: ${label} is between needs a from or a to value.`);
      return null;
    }
  } else if (operator !== "in") {
    if (texts.length === 0 || texts[0] === "") {
      errors.push(`${at}: ${label} needs a value.`);
      return null;
    }
    texts.splice(1);
  }

  const values: (string | number | null)[] = [];
  for (const text of operator === "in" ? texts.filter((t) => t !== "") : texts) {
    // An empty bound of `between` is open.
    if (text === "") {
      values.push(null);
      continue;
    }
    if (type === "number") {
      if (!DECIMAL.test(text)) {
        errors.push(`${at}: ${label} needs numbers written as decimal text, not ${text}.`);
        return null;
      }
      values.push(Number(text));
    } else if (type === "date") {
      if (!isRealDate(text)) {
        errors.push(`${at}: ${label} needs real dates written as YYYY-MM-DD, not ${text}.`);
        return null;
      }
      values.push(text);
    } else if (type === "boolean") {
      if (text !== "true" && text !== "false") {
        errors.push(`${at}: ${label} needs true or false.`);
        return null;
      }
      values.push(text);
    } else if (type === "lookup" && ID_LOOKUPS.has(field)) {
      if (!/^\d+$/.test(text)) {
        errors.push(`${at}: ${label} needs the id of a record, not ${text}.`);
        return null;
      }
      values.push(Number(text));
    } else if (type === "lookup") {
      values.push(text);
    } else {
      values.push(text.toLowerCase());
    }
  }
  return { field, type, operator, ...extra, values };
}

/** What a filter reads of one item: every value the field has (a list for tags, warranties and the like). */
export type FieldValues = (string | number)[];

const blank = (value: string | number) => typeof value === "string" && value.trim() === "";

/** A value in the form the filter's type compares, or undefined when it can't take part. */
function comparable(type: Filter["type"], value: string | number): string | number | undefined {
  if (type === "number") {
    const number = typeof value === "number" ? value : DECIMAL.test(value.trim()) ? Number(value) : NaN;
    return Number.isNaN(number) ? undefined : number;
  }
  if (type === "date") return typeof value === "string" && isRealDate(value) ? value : undefined;
  if (type === "string") return String(value).toLowerCase();
  return value;
}

function holds(filter: Filter, value: string | number): boolean {
  const { operator, values } = filter;
  const one = values[0];
  switch (operator) {
    case "contains":
      return String(value).includes(String(one));
    case "equals":
      return value === one;
    case "in":
      return values.includes(value);
    case "gte":
      return one !== null && one !== undefined && value >= one;
    case "lte":
      return one !== null && one !== undefined && value <= one;
    case "between": {
      const [from, to] = values;
      return (from === null || from === undefined || value >= from) && (to === null || to === undefined || value <= to);
    }
    default:
      return false;
  }
}

/** Whether a field's values satisfy a checked filter. Runs once per item and filter, so it builds no lists. */
export function matches(filter: Filter, raw: FieldValues): boolean {
  const { operator, type, values } = filter;
  // Blank texts count as no value.
  if (operator === "is_empty" || operator === "is_not_empty") {
    const present = raw.some((value) => !blank(value));
    return operator === "is_not_empty" ? present : !present;
  }
  if (type === "boolean") {
    // `false` holds for everything that is not "true", blank included.
    const isTrue = raw.includes("true");
    return values[0] === "true" ? isTrue : !isTrue;
  }
  for (const value of raw) {
    if (blank(value)) continue;
    const form = comparable(type, value);
    if (form !== undefined && holds(filter, form)) return true;
  }
  return false;
}
