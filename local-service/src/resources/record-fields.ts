// Dates and amounts of item records.
import type { Fields } from "../http/validate.ts";

/** A strict YYYY-MM-DD that names a real date. */
export function isIsoDate(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

export function readDate(fields: Fields, key: string, label: string, rule: { required?: boolean; nullable?: boolean } = {}): string | null | undefined {
  const value = fields.string(key, label, { ...rule, allowBlank: rule.nullable ?? false });
  if (value === "" || value === null) return value === "" ? null : value;
  if (value !== undefined && !isIsoDate(value)) {
    fields.errors.push(`${label} must be a date written YYYY-MM-DD.`);
    return undefined;
  }
  return value;
}

/** A decimal amount of at least 0, sent as text or as a number; kept as text. */
export function readAmount(fields: Fields, key: string, label: string): string | null | undefined {
  const value = fields.source[key];
  if (value === undefined) return undefined;
  if (value === null || (typeof value === "string" && value.trim() === "")) return null;
  const text = typeof value === "number" && Number.isFinite(value) ? String(value) : typeof value === "string" ? value.trim() : "";
  if (!/^\d{1,12}(\.\d{1,4})?$/.test(text)) {
    fields.errors.push(`${label} must be an amount of at least 0.`);
    return undefined;
  }
  return text;
}
