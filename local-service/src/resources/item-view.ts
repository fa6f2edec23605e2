// The wire form of an item (the `item` of GET /items/{id}), built from its record and the records
// it refers to.
import { categoryView } from "../store/categories.ts";
import type { ItemRecord, ReferenceKind, WarrantyRecord } from "../store/records.ts";
import { logoUrl, referenceOf } from "../store/reference-lists.ts";
import type { Store } from "../store/store.ts";
import { documentView, imageView } from "../store/uploads.ts";

const DAY_MS = 24 * 60 * 60 * 1000;
/** How near an expiry counts as soon, and how recent one counts as recent. */
export const WARRANTY_WINDOW_DAYS = 30;

function ref(store: Store, kind: ReferenceKind, id: number | null): { id: number; name: string } | null {
  const record = referenceOf(store, kind, id);
  return record ? { id: record.id, name: record.name } : null;
}

export function warrantyStatus(warranties: WarrantyRecord[], nowMs: number): { status: string; expires_on: string | null } {
  if (warranties.length === 0) return { status: "no_warranty", expires_on: null };
  const latest = warranties.map((w) => w.expires_on).sort().at(-1) as string;
  // Whole calendar days from today (UTC) to the expiry: one that expires today is still expiring.
  const today = new Date(nowMs).toISOString().slice(0, 10);
  const days = Math.round((Date.parse(`${latest}T00:00:00Z`) - Date.parse(`${today}T00:00:00Z`)) / DAY_MS);
  const status = days >= WARRANTY_WINDOW_DAYS ? "active" : days >= 0 ? "expiring_soon" : days >= -WARRANTY_WINDOW_DAYS ? "recently_expired" : "expired";
  return { status, expires_on: latest };
}

/** `origin` is the service's own, which stored files' addresses begin with. */
export function itemView(store: Store, item: ItemRecord, nowMs: number, origin = "") {
  const images = item.images.map((image) => imageView(store, origin, image));
  const categoryRow = item.category_id === null ? undefined : store.categories.get(item.category_id);
  const category = categoryRow ? categoryView(categoryRow) : null;
  const warranties = store.warranties.all({ item_id: item.id });
  const warranty = warrantyStatus(warranties, nowMs);
  const assignee = referenceOf(store, "assignees", item.assignee_id);
  const loan = store.loans.find({ item_id: item.id, returned_on: null });
  const borrower = loan ? referenceOf(store, "borrowers", loan.borrower_id) : undefined;
  const acquisition = item.acquisition;
  const source = referenceOf(store, "sources", acquisition?.source_id ?? null);
  return {
    id: item.id,
    name: item.name,
    sub_text: item.sub_text,
    item_tag: item.item_tag,
    notes: item.notes,
    database: { id: item.database_id },
    category,
    properties: item.properties,
    tags: item.tag_ids.flatMap((id) => {
      const tag = store.tags.get(id);
      return tag ? [{ id: tag.id, name: tag.name, ...(tag.color ? { color: tag.color } : {}) }] : [];
    }),
    status: ref(store, "statuses", item.status_id),
    condition: ref(store, "conditions", item.condition_id),
    location: ref(store, "locations", item.location_id),
    owner: ref(store, "owners", item.owner_id),
    assignee: assignee ? { id: assignee.id, name: assignee.name, type: assignee.type } : null,
    images,
    primary_image_url: (images.find((i) => i.primary) ?? images[0])?.url ?? null,
    documents: item.documents.map((document) => documentView(store, origin, document)),
    identifiers: store.identifiers
      .all({ item_id: item.id })
      .map((x) => ({ id: x.id, identifier_type: ref(store, "identifier_types", x.identifier_type_id), identifier: x.identifier })),
    warranties: warranties.map((w) => ({
      id: w.id,
      warranty_type: ref(store, "warranty_types", w.warranty_type_id),
      expires_on: w.expires_on,
      cost: w.cost,
      notes: w.notes,
    })),
    warranty_status: warranty.status,
    effective_warranty_expires_on: warranty.expires_on,
    acquisition: acquisition
      ? {
          acquisition_type: ref(store, "acquisition_types", acquisition.acquisition_type_id),
          source: source ? { id: source.id, name: source.name, logo_url: logoUrl(origin, source.logo_url) } : null,
          date: acquisition.date,
          cost: acquisition.cost,
          reference: acquisition.reference,
          notes: acquisition.notes,
        }
      : null,
    current_loan: loan ? { id: loan.id, borrower: { id: borrower?.id ?? null, name: borrower?.name ?? "" }, loaned_on: loan.loaned_on, notes: loan.notes } : null,
    created_at: item.created_at,
    updated_at: item.updated_at,
  };
}
