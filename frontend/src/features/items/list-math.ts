// Small pure rules of the list views: the pager's window and counts, the card hue, the selection.

export type PageWindowEntry = number | "gap";

/** The page buttons for page p of n: all of them up to 7, else the ends and p's neighbours. */
export function pageWindow(page: number, pages: number): PageWindowEntry[] {
  if (pages <= 7) return Array.from({ length: pages }, (_, index) => index + 1);
  const from = Math.max(2, page - 1);
  const to = Math.min(pages - 1, page + 1);
  const result: PageWindowEntry[] = [1];
  if (from > 2) result.push("gap");
  for (let at = from; at <= to; at += 1) result.push(at);
  if (to < pages - 1) result.push("gap");
  result.push(pages);
  return result;
}

export interface PagerFigures {
  pages: number;
  current: number;
  first: number;
  last: number;
}

export function pagerFigures(page: number, perPage: number, total: number): PagerFigures {
  const pages = Math.max(1, Math.ceil(total / perPage));
  const current = Math.min(Math.max(1, page), pages);
  return {
    pages,
    current,
    first: total === 0 ? 0 : (current - 1) * perPage + 1,
    last: Math.min(total, current * perPage),
  };
}

/** A hue from the category id (an unsigned 32-bit string hash), 220 without a category. */
export function categoryHue(categoryId: string | null | undefined): number {
  if (categoryId == null) return 220;
  let hash = 0;
  for (let index = 0; index < categoryId.length; index += 1) {
    hash = (Math.imul(hash, 31) + categoryId.charCodeAt(index)) >>> 0;
  }
  return hash % 360;
}

export function cardBackground(categoryId: string | null | undefined): string {
  const hue = categoryHue(categoryId);
  const second = (hue + 60) % 360;
  return [
    `radial-gradient(circle at 25% 20%, hsl(${hue} 80% 60% / 0.22), transparent 60%)`,
    `radial-gradient(circle at 80% 85%, hsl(${second} 80% 60% / 0.18), transparent 60%)`,
  ].join(", ");
}

export const SELECTION_LIMIT = 50;

export interface SelectionChange {
  selection: number[];
  /** The limit kept something from being added. */
  limited: boolean;
}

/** Checks or unchecks one item. */
export function selectOne(selection: readonly number[], id: number, selected: boolean): SelectionChange {
  if (!selected) return { selection: selection.filter((entry) => entry !== id), limited: false };
  if (selection.includes(id)) return { selection: [...selection], limited: false };
  if (selection.length >= SELECTION_LIMIT) return { selection: [...selection], limited: true };
  return { selection: [...selection, id], limited: false };
}

/** Checks or unchecks every item of the page, in list order, up to the limit. */
export function selectVisible(selection: readonly number[], ids: readonly number[], selected: boolean): SelectionChange {
  if (!selected) return { selection: selection.filter((entry) => !ids.includes(entry)), limited: false };
  const next = [...selection];
  for (const id of ids) {
    if (next.includes(id)) continue;
    if (next.length >= SELECTION_LIMIT) return { selection: next, limited: true };
    next.push(id);
  }
  return { selection: next, limited: false };
}
