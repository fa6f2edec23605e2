// The row form of items in search results, built for one page at a time: only what a row shows is
// read, and the records many rows share (lists, categories, tags) are read once per page.
import type { ReferenceKind, WarrantyRecord } from "../store/records.ts";
import { referenceOf } from "../store/reference-lists.ts";
import type { Store } from "../store/store.ts";
import { imageView } from "../store/uploads.ts";
import { warrantyStatus } from "./item-view.ts";

function remember<K, V>(read: (key: K) => V): (key: K) => V {
  const seen = new Map<K, V>();
  return (key) => {
    if (seen.has(key)) return seen.get(key) as V;
    const value = read(key);
    seen.set(key, value);
    return value;
  };
}

export function pageSummaries(store: Store, ids: number[], nowMs: number, origin: string) {
  const reference = remember((key: string) => {
    const [kind, id] = key.split("|");
    return referenceOf(store, kind as ReferenceKind, Number(id));
  });
  const ref = (kind: ReferenceKind, id: number | null) => {
    if (id === null) return null;
    const record = reference(`${kind}|${id}`);
    return record ? { id: record.id, name: record.name } : null;
  };
  const category = remember((id: string) => store.categories.get(id));
  const tag = remember((id: number) => store.tags.get(id));
  const tagIds = store.itemTags.statement("SELECT tag_id FROM item_tags WHERE item_id = ? ORDER BY position");

  return ids.flatMap((id) => {
    const item = store.items.get(id);
    if (!item) return [];
    const categoryRow = item.category_id === null ? undefined : category(item.category_id);
    const shown = item.images.find((image) => image.primary) ?? item.images[0];
    const warranty = warrantyStatus(store.warranties.all({ item_id: item.id }) as WarrantyRecord[], nowMs);
    const assignee = item.assignee_id === null ? undefined : reference(`assignees|${item.assignee_id}`);
    return [
      {
        id: item.id,
        name: item.name,
        sub_text: item.sub_text,
        item_tag: item.item_tag,
        category: categoryRow ? { id: categoryRow.id, name: categoryRow.name, ...(categoryRow.icon ? { icon: categoryRow.icon } : {}) } : null,
        primary_image_thumb_url: shown ? (imageView(store, origin, shown).thumb_url ?? null) : null,
        warranty_status: warranty.status,
        effective_warranty_expires_on: warranty.expires_on,
        status: ref("statuses", item.status_id),
        location: ref("locations", item.location_id),
        condition: ref("conditions", item.condition_id),
        owner: ref("owners", item.owner_id),
        assignee: assignee ? { id: assignee.id, name: assignee.name, type: assignee.type } : null,
        tags: (tagIds.all(item.id) as { tag_id: number }[]).flatMap(({ tag_id }) => {
          const record = tag(tag_id);
          return record ? [{ id: record.id, name: record.name }] : [];
        }),
        created_at: item.created_at,
      },
    ];
  });
}
