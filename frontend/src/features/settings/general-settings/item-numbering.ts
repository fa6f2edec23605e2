// How item tags are written, and how the numbering form reads its number fields.

const MAX_DIGITS = 20;

/** The prefix and the number (a negative one counts as 0) padded with zeros to 1–20 digits; never cut. */
export function formatItemTag(prefix: string, number: number, digits: number): string {
  const width = Math.min(MAX_DIGITS, Math.max(1, Math.trunc(digits)));
  const value = Math.max(0, Math.trunc(number));
  return prefix + String(value).padStart(width, "0");
}

/** The leading base-10 integer of the text (blanks and a sign allowed before it) when it is above 0. */
export function parsePositiveInt(text: string): number | undefined {
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) && value > 0 ? value : undefined;
}

/**
 * A number field's text as the form saves it: only a whole positive number written in digits.
 * "1e3" or "7.9", which `parsePositiveInt` would read as 1 and 7, are refused rather than saved as
 * another number than the one shown.
 */
export function parseWholePositive(text: string): number | undefined {
  if (!/^\s*\+?\d+\s*$/.test(text)) return undefined;
  const value = parsePositiveInt(text);
  return value !== undefined && Number.isSafeInteger(value) ? value : undefined;
}
