// Tag names as the service keeps them: trimmed, single spaces, a short set of characters.

export const TAG_NAME_MAX_LENGTH = 50;

/** Trims the text and turns every run of whitespace into one space. */
export function normalizeTagName(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

const ALLOWED = /^[A-Za-z0-9 '-]*$/;
const LETTER_OR_DIGIT = /[A-Za-z0-9]/;

/** The problem with a name (checked after normalising), or null when it is a valid tag name. */
export function validateTagName(text: string): string | null {
  const name = normalizeTagName(text);
  if (name === "") return "Enter a tag name.";
  if (name.length > TAG_NAME_MAX_LENGTH) return `Tags must be ${TAG_NAME_MAX_LENGTH} characters or fewer.`;
  if (!ALLOWED.test(name) || !LETTER_OR_DIGIT.test(name)) return "Use letters, numbers, spaces, hyphens or apostrophes.";
  return null;
}

/** Compares two names as the service does: normalised, ignoring case. */
export function sameTagName(a: string, b: string): boolean {
  return normalizeTagName(a).toLowerCase() === normalizeTagName(b).toLowerCase();
}
