// Photos and documents of the seeded items: small pictures drawn here and PDFs made by the label
// writer, stored and attached as an upload would be.
import { encodePng, type Rgb } from "../../../test-support/png.mjs";
import { labelPdf } from "../pdf/label-pdf.ts";
import type { DocumentRecord, ImageRecord } from "./records.ts";
import type { Store } from "./store.ts";
import { storeUpload } from "./uploads.ts";

/** A PNG of a soft diagonal blend between two colours with a lighter disc: enough to tell photos apart. */
export function swatchPng(width: number, height: number, from: Rgb, to: Rgb): Buffer {
  const [cx, cy, r] = [width * 0.62, height * 0.42, Math.min(width, height) * 0.22];
  return encodePng(width, height, (x, y) => {
    const t = (x / width + y / height) / 2;
    const inDisc = (x - cx) ** 2 + (y - cy) ** 2 < r * r;
    return [0, 1, 2].map((i) => {
      const value = from[i]! + (to[i]! - from[i]!) * t;
      return Math.round(inDisc ? value + (255 - value) * 0.45 : value);
    }) as unknown as Rgb;
  });
}

export interface SeedFiles {
  images?: { filename: string; from: Rgb; to: Rgb }[];
  documents?: { filename: string; title: string }[];
}

/** Stores the files and sets them as the item's images (the first primary) and documents. */
export function attachSeedFiles(store: Store, itemId: number, files: SeedFiles, now: number): void {
  const item = store.items.get(itemId);
  if (!item) throw new Error(`seed: no item ${itemId}`);
  const common = { database_id: item.database_id, user_id: null, now };
  const images: ImageRecord[] = (files.images ?? []).map((image, i) => {
    const upload = storeUpload(store, { ...common, kind: "image", filename: image.filename, content_type: "image/png", bytes: swatchPng(480, 360, image.from, image.to) });
    store.uploads.update(upload.id, { attached_at: now });
    return { id: store.nextId(), primary: i === 0, upload_id: upload.id, url: "", medium_url: "", thumb_url: "", filename: image.filename };
  });
  const documents: DocumentRecord[] = (files.documents ?? []).map((document) => {
    const bytes = labelPdf({ widthMm: 148, heightMm: 105, tag: item.item_tag, name: document.title });
    const upload = storeUpload(store, { ...common, kind: "document", filename: document.filename, content_type: "application/pdf", bytes });
    store.uploads.update(upload.id, { attached_at: now });
    return { id: store.nextId(), upload_id: upload.id, filename: document.filename, content_type: "application/pdf", byte_size: bytes.length, url: "" };
  });
  store.items.update(itemId, { images, documents });
}

/** The item of this name in the database of this name (seeds name things, not ids). */
export function seededItemId(store: Store, databaseName: string, itemName: string): number {
  const row = store.items
    .statement("SELECT i.id FROM items i JOIN databases d ON d.id = i.database_id WHERE d.name = ? AND i.name = ?")
    .get(databaseName, itemName) as { id: number } | undefined;
  if (!row) throw new Error(`seed: no item ${itemName} in ${databaseName}`);
  return row.id;
}
