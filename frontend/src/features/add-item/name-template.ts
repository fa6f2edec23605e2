// A category's name template filled from the item's properties: {{ key }} or { key }.

const PLACEHOLDER = /\{\{\s*([A-Za-z0-9_]+)\s*\}\}|\{\s*([A-Za-z0-9_]+)\s*\}/g;

export function renderNameTemplate(template: string | null | undefined, values: Record<string, string>): string | null {
  if (!template || template.trim() === "") return null;
  let filled = false;
  const text = template
    .replace(PLACEHOLDER, (_match, double: string | undefined, single: string | undefined) => {
      const value = (values[(double ?? single) as string] ?? "").trim();
      if (value !== "") filled = true;
      return value;
    })
    .replace(/\s+/g, " ")
    .replace(/\s+([,.:;!?)\]])/g, "$1")
    .replace(/([([])\s+/g, "$1")
    .trim();
  return filled && text !== "" ? text : null;
}
