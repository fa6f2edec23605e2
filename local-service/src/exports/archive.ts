// What an export holds, read in one short store transaction, and the zip built from it afterwards
// with the store free: items.csv (one row per item), the tables of the items' own records beside it
// (record-tables.ts), and every attached image and document, named after the item's tag.
import path from "node:path";
import type { DocumentRecord, ImageRecord, ItemRow, UploadRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import { readBytes } from "../store/uploads.ts";
import { csvRow } from "./items-csv.ts";
import { recordTables, type AttachedFile, type RecordTables } from "./record-tables.ts";

const HEADER = [
  "item_tag", "name", "sub_text", "category", "status", "condition", "location", "owner", "assignee",
  "tags", "notes", "properties", "acquisition_type", "source", "acquired_on", "cost", "images", "documents",
  "created_at", "updated_at", "acquisition_reference", "acquisition_notes",
];

export interface ArchiveFile {
  name: string;
  /** Read when the zip is built, outside the transaction. */
  upload: UploadRecord;
}

export interface ExportContents {
  /** items.csv and the record tables, by their name in the archive. */
  tables: { "items.csv": string } & RecordTables;
  files: ArchiveFile[];
}

const iso = (seconds: number) => new Date(seconds * 1000).toISOString();

/** A name in the folder not taken yet: "HOME-0001.jpg", then "HOME-0001 (2).jpg". */
function freeName(taken: Set<string>, folder: string, stem: string, extension: string): string {
  const safeStem = stem.replace(/[^\p{L}\p{N}._-]+/gu, "_") || "item";
  let name = `${folder}/${safeStem}${extension}`;
  for (let n = 2; taken.has(name.toLowerCase()); n++) name = `${folder}/${safeStem} (${n})${extension}`;
  taken.add(name.toLowerCase());
  return name;
}

function extensionOf(filename: string): string {
  const extension = path.extname(filename).toLowerCase();
  return /^\.[a-z0-9]{1,8}$/.test(extension) ? extension : "";
}

/** Reads everything the archive needs; run inside a store transaction. */
export function readExportContents(store: Store, databaseId: number): ExportContents {
  const names = new Map<number, string>();
  for (const entry of store.references.all({ database_id: databaseId })) names.set(entry.id, entry.name);
  const categories = new Map(store.categories.all().map((c) => [c.id, c.name]));
  const tagNames = new Map(store.tags.all({ database_id: databaseId }).map((t) => [t.id, t.name]));
  const tagsOf = new Map<number, string[]>();
  const tagRows = store.itemTags
    .statement("SELECT item_tags.item_id, item_tags.tag_id FROM item_tags JOIN items ON items.id = item_tags.item_id WHERE items.database_id = ? ORDER BY item_tags.item_id, item_tags.position")
    .all(databaseId) as { item_id: number; tag_id: number }[];
  for (const row of tagRows) {
    const list = tagsOf.get(row.item_id) ?? [];
    list.push(tagNames.get(row.tag_id) ?? "");
    tagsOf.set(row.item_id, list);
  }
  const acquisitions = new Map(
    (store.acquisitions.statement("SELECT acquisitions.* FROM acquisitions JOIN items ON items.id = acquisitions.item_id WHERE items.database_id = ?").all(databaseId) as never[])
      .map((row) => store.acquisitions.record(row))
      .map((a) => [a.item_id, a]),
  );
  const name = (id: number | null) => (id === null ? "" : (names.get(id) ?? ""));

  const taken = new Set<string>();
  const files: ArchiveFile[] = [];
  const attached: AttachedFile[] = [];
  /** Puts the item's image or document in the archive (when its file is stored) and in files.csv. */
  const attach = (item: ItemRow, kind: AttachedFile["kind"], record: ImageRecord | DocumentRecord): string | null => {
    const upload = record.upload_id === undefined ? undefined : store.uploads.get(record.upload_id);
    const archiveName = upload ? freeName(taken, `${kind}s`, item.item_tag, extensionOf(upload.filename || record.filename)) : null;
    if (upload && archiveName) files.push({ name: archiveName, upload });
    attached.push({
      item,
      kind,
      path: archiveName,
      filename: record.filename,
      content_type: upload?.content_type ?? ("content_type" in record ? record.content_type : null),
      byte_size: upload?.byte_size ?? ("byte_size" in record ? record.byte_size : null),
      primary: "primary" in record ? record.primary : null,
    });
    return archiveName;
  };

  const items = store.items.all({ database_id: databaseId }, "item_number, id");
  let csv = csvRow(HEADER);
  for (const item of items) {
    const images = item.images.flatMap((image) => attach(item, "image", image) ?? []);
    const documents = item.documents.flatMap((document) => attach(item, "document", document) ?? []);
    const acquisition = acquisitions.get(item.id);
    const properties = item.properties.filter((p) => p.value !== null && p.value !== "").map((p) => `${p.key}: ${p.value}`);
    csv += csvRow([
      item.item_tag,
      item.name,
      item.sub_text,
      item.category_id === null ? "" : (categories.get(item.category_id) ?? item.category_id),
      name(item.status_id),
      name(item.condition_id),
      name(item.location_id),
      name(item.owner_id),
      name(item.assignee_id),
      (tagsOf.get(item.id) ?? []).join("; "),
      item.notes,
      properties.join("; "),
      acquisition ? name(acquisition.acquisition_type_id) : "",
      acquisition ? name(acquisition.source_id) : "",
      acquisition?.date,
      acquisition?.cost,
      images.join("; "),
      documents.join("; "),
      iso(item.created_at),
      iso(item.updated_at),
      acquisition?.reference,
      acquisition?.notes,
    ]);
  }
  return { tables: { "items.csv": csv, ...recordTables(store, databaseId, items, attached, name) }, files };
}

/** The zip of the contents, built without the store's database (only the stored files are read). */
export async function buildZip(store: Store, contents: ExportContents, mtime: Date): Promise<Buffer> {
  const { default: yazl } = await import("yazl");
  return new Promise((resolve, reject) => {
    const zip = new yazl.ZipFile();
    const chunks: Buffer[] = [];
    zip.outputStream.on("data", (chunk: Buffer) => chunks.push(chunk));
    zip.outputStream.on("error", reject);
    zip.outputStream.on("end", () => resolve(Buffer.concat(chunks)));
    for (const [name, csv] of Object.entries(contents.tables)) zip.addBuffer(Buffer.from(csv, "utf8"), name, { mtime });
    // Images and documents are compressed already, or nearly so.
    for (const file of contents.files) {
      const bytes = readBytes(store, file.upload);
      if (bytes) zip.addBuffer(bytes, file.name, { mtime, compress: false });
    }
    zip.end();
  });
}
