// What an item write may hold, the same on create and on update: the name, the values of its
// category's fields and its tag names. One set of rules, one set of sentences.
import { isObject, type Fields } from "../http/validate.ts";
import { LIMITS } from "../http/limits.ts";
import type { CategoryField } from "../store/records.ts";
import { isIsoDate } from "./record-fields.ts";

export const MAX_ITEM_NAME = 200;
/** Characters of one field value, after trimming. */
export const MAX_PROPERTY_VALUE = LIMITS.defaultTextLength;
export const MAX_TAG_NAME = 50;
export const NUMBERS_USED_UP = "The item numbers of this database are used up: set a lower next item number in its settings.";

/** The reason a value does not fit its field, or null. */
function valueProblem(field: CategoryField, value: string): string | null {
  if (value.length > MAX_PROPERTY_VALUE) return `${field.label} is too long (maximum is ${MAX_PROPERTY_VALUE} characters).`;
  if (field.type === "number" && !/^-?\d+(\.\d+)?$/.test(value)) return `${field.label} must be a number.`;
  if (field.type === "date" && !isIsoDate(value)) return `${field.label} must be a date (YYYY-MM-DD).`;
  if (field.type === "boolean" && value !== "true" && value !== "false") return `${field.label} must be true or false.`;
  return null;
}

/** A category's fields as the checks need them; null when the category itself is unknown. */
export interface PropertyRules {
  categoryName: string;
  fields: CategoryField[];
}

/**
 * The `properties` list: each key one of the category's fields, each value fitting that field.
 * A blank or null value is kept as null (an update clears the key with it). The first entry of a
 * key counts. Undefined when the member is absent; problems go to `fields.errors`.
 */
export function readPropertyValues(fields: Fields, rules: PropertyRules | null): { key: string; value: string | null }[] | undefined {
  if (!fields.has("properties")) return undefined;
  const list = fields.source.properties;
  if (!Array.isArray(list)) {
    fields.errors.push("Properties must be a list of key and value pairs.");
    return undefined;
  }
  const result: { key: string; value: string | null }[] = [];
  for (const entry of list) {
    const key = isObject(entry) && typeof entry.key === "string" ? entry.key.trim() : "";
    const value = isObject(entry) ? entry.value : undefined;
    if (key === "" || (value !== null && typeof value !== "string")) {
      fields.errors.push("Each property needs a key and a text value or null.");
      continue;
    }
    // Without a known category the category's own message says what is wrong.
    if (rules === null) continue;
    const field = rules.fields.find((f) => f.name === key);
    if (!field) {
      fields.errors.push(`${rules.categoryName} has no field ${key}.`);
      continue;
    }
    const text = value === null ? "" : value.trim();
    const problem = text === "" ? null : valueProblem(field, text);
    if (problem) fields.errors.push(problem);
    else if (!result.some((p) => p.key === key)) result.push({ key, value: text === "" ? null : text });
  }
  return result;
}

const TAG_CHARACTERS = /^[A-Za-z0-9 '-]*$/;
const LETTER_OR_DIGIT = /[A-Za-z0-9]/;

/** Trimmed, every run of white space one blank: the form a tag name is kept and compared in. */
export function normalizeTagName(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

/** The problem with a tag name, the web UI's rule and sentences; null when it is a valid name. */
export function tagNameProblem(text: string): string | null {
  const name = normalizeTagName(text);
  if (name === "") return "Enter a tag name.";
  if (name.length > MAX_TAG_NAME) return `Tags must be ${MAX_TAG_NAME} characters or fewer.`;
  if (!TAG_CHARACTERS.test(name) || !LETTER_OR_DIGIT.test(name)) return "Use letters, numbers, spaces, hyphens or apostrophes.";
  return null;
}

/** The `tags` list of names, normalised, each once ignoring case; undefined when absent. */
export function readTags(fields: Fields): string[] | undefined {
  if (!fields.has("tags")) return undefined;
  const list = fields.source.tags;
  if (!Array.isArray(list) || list.some((name) => typeof name !== "string")) {
    fields.errors.push("Tags must be a list of tag names.");
    return undefined;
  }
  const names: string[] = [];
  for (const raw of list as string[]) {
    const problem = tagNameProblem(raw);
    if (problem) {
      if (!fields.errors.includes(problem)) fields.errors.push(problem);
      continue;
    }
    const name = normalizeTagName(raw);
    if (!names.some((n) => n.toLowerCase() === name.toLowerCase())) names.push(name);
  }
  return names;
}
