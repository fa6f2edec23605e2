// Reading the members of a request body. Every problem is collected as a sentence; `check()` turns
// them into one 422 answer whose `details` list holds them all.
import { validationFailed } from "./errors.ts";
import { LIMITS } from "./limits.ts";

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The record a write sends wrapped in `properties` (or another member such as `query` or `file`). */
export function unwrap(body: unknown, member = "properties"): Record<string, unknown> {
  if (!isObject(body) || !isObject(body[member])) {
    throw validationFailed([`The request body must be an object with the member "${member}" holding an object.`]);
  }
  return body[member];
}

export type EntityRef = { id: number } | { name: string } | null;

interface StringRule {
  /** Must be present. */
  required?: boolean;
  /** May be empty after trimming (by default a blank text counts as missing). */
  allowBlank?: boolean;
  /** Characters after trimming; LIMITS.defaultTextLength when not given. */
  max?: number;
  nullable?: boolean;
}

export class Fields {
  readonly errors: string[] = [];
  readonly source: Record<string, unknown>;

  constructor(source: Record<string, unknown>) {
    this.source = source;
  }

  has(key: string): boolean {
    return Object.hasOwn(this.source, key);
  }

  /** A trimmed string; undefined when absent (and not required), null when null is allowed and sent. */
  string(key: string, label: string, rule: StringRule = {}): string | null | undefined {
    const value = this.source[key];
    if (value === undefined || (value === null && !rule.nullable)) {
      if (rule.required) this.errors.push(`${label} can't be blank.`);
      else if (value === null) this.errors.push(`${label} must be text.`);
      return undefined;
    }
    if (value === null) return null;
    if (typeof value !== "string") {
      this.errors.push(`${label} must be text.`);
      return undefined;
    }
    const text = value.trim();
    if (text === "" && !rule.allowBlank) {
      this.errors.push(`${label} can't be blank.`);
      return undefined;
    }
    const max = rule.max ?? LIMITS.defaultTextLength;
    if (text.length > max) {
      this.errors.push(`${label} is too long (maximum is ${max} characters).`);
      return undefined;
    }
    return text;
  }

  integer(key: string, label: string, rule: { required?: boolean; min?: number; max?: number } = {}): number | undefined {
    const value = this.source[key];
    if (value === undefined || value === null) {
      if (rule.required || value === null) this.errors.push(`${label} can't be blank.`);
      return undefined;
    }
    if (typeof value !== "number" || !Number.isSafeInteger(value)) {
      this.errors.push(`${label} must be a whole number.`);
      return undefined;
    }
    if (rule.min !== undefined && value < rule.min) {
      this.errors.push(`${label} must be at least ${rule.min}.`);
      return undefined;
    }
    if (rule.max !== undefined && value > rule.max) {
      this.errors.push(`${label} must be at most ${rule.max}.`);
      return undefined;
    }
    return value;
  }

  /** One of a fixed list of values; null clears it when allowed. */
  oneOf<T extends string>(key: string, label: string, values: readonly T[], rule: { nullable?: boolean } = {}): T | null | undefined {
    const value = this.source[key];
    if (value === undefined) return undefined;
    if (value === null && rule.nullable) return null;
    if (typeof value !== "string" || !(values as readonly string[]).includes(value)) {
      this.errors.push(`${label} must be one of ${values.join(", ")}.`);
      return undefined;
    }
    return value as T;
  }

  /** An object with `id` (an existing record), with `name` (a record to create), or null. */
  entityRef(key: string, label: string): EntityRef | undefined {
    const value = this.source[key];
    if (value === undefined) return undefined;
    if (value === null) return null;
    if (isObject(value)) {
      if (typeof value.id === "number" && Number.isSafeInteger(value.id)) return { id: value.id };
      if (typeof value.name === "string" && value.name.trim() !== "") {
        if (value.name.trim().length > 100) {
          this.errors.push(`${label} name is too long (maximum is 100 characters).`);
          return undefined;
        }
        return { name: value.name.trim() };
      }
    }
    this.errors.push(`${label} must name a record by id or by name.`);
    return undefined;
  }

  check(): void {
    if (this.errors.length > 0) throw validationFailed(this.errors);
  }
}
