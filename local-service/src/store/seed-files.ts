// Photos and documents of the seeded items: small pictures drawn here and PDFs made by the label
// writer, stored and attached as an upload would be.
import { deflateSync } from "node:zlib";
import { labelPdf } from "../pdf/label-pdf.ts";
import type { DocumentRecord, ImageRecord } from "./records.ts";
import type { Store } from "./store.ts";
import { storeUpload } from "./uploads.ts";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

type Rgb = readonly [number, number, number];

/** A PNG of a soft diagonal blend between two colours with a lighter disc: enough to tell photos apart. */
export function swatchPng(width: number, height: number, from: Rgb, to: Rgb): Buffer {
  const rows: Buffer[] = [];
  const [cx, cy, r] = [width * 0.62, height * 0.42, Math.min(width, height) * 0.22];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) {
      const t = (x / width + y / height) / 2;
      const inDisc = (x - cx) ** 2 + (y - cy) ** 2 < r * r;
      for (let i = 0; i < 3; i++) {
        const value = from[i]! + (to[i]! - from[i]!) * t;
        row[1 + x * 3 + i] = Math.round(inDisc ? value + (255 - value) * 0.45 : value);
      }
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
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
