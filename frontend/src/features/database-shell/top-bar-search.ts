import { itemsApi } from "@/api/catalogue";

/**
 * Where a search from the top bar leads: an empty text to the unfiltered items page, a text that
 * matches exactly one item to that item, any other text (also when the search fails) to the items
 * page filtered by it.
 */
export async function topBarSearchTarget(databaseId: number, typed: string): Promise<string> {
  const text = typed.trim();
  const items = `/databases/${databaseId}/items`;
  if (text === "") return items;
  const filtered = `${items}?q=${encodeURIComponent(text)}`;
  try {
    const result = await itemsApi.search(databaseId, { text, page: 1, per_page: 2 });
    const only = result.items.length === 1 ? result.items[0] : undefined;
    if (result.total_count === 1 && only && typeof only.id === "number") return `${items}/${only.id}`;
    return filtered;
  } catch {
    return filtered;
  }
}
