// Items with their tags and acquisition, which live in tables of their own.
import type { AcquisitionRecord, ItemRecord, ItemRow } from "./records.ts";
import type { Store } from "./store.ts";

export function withLinks(store: Store, row: ItemRow): ItemRecord {
  const tag_ids = (store.itemTags.statement("SELECT tag_id FROM item_tags WHERE item_id = ? ORDER BY position").all(row.id) as { tag_id: number }[]).map(
    (r) => r.tag_id,
  );
  return { ...row, tag_ids, acquisition: store.acquisitions.get(row.id) ?? null };
}

export function itemById(store: Store, id: number): ItemRecord | undefined {
  const row = store.items.get(id);
  return row ? withLinks(store, row) : undefined;
}

export function addItem(store: Store, item: ItemRecord): ItemRecord {
  const { tag_ids, acquisition, ...row } = item;
  store.items.insert(row);
  setItemTags(store, item.id, tag_ids);
  setAcquisition(store, item.id, acquisition);
  return item;
}

export function setItemTags(store: Store, itemId: number, tagIds: number[]): void {
  store.itemTags.deleteWhere({ item_id: itemId });
  tagIds.forEach((tag_id, position) => store.itemTags.insert({ item_id: itemId, tag_id, position }));
}

export function setAcquisition(store: Store, itemId: number, acquisition: AcquisitionRecord | null): void {
  store.acquisitions.delete(itemId);
  if (acquisition) store.acquisitions.insert({ ...acquisition, item_id: itemId });
}
