// What an export holds, read in one short store transaction, and the zip built from it afterwards
// with the store free: items.csv plus every attached image and document, named after the item's tag.
import path from "node:path";
import type { ItemRow, UploadRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import { readBytes } from "../store/uploads.ts";
import { csvRow } from "./items-csv.ts";

const HEADER = [
  "item_tag", "name", "sub_text", "category", "status", "condition", "location", "owner", "assignee",
  "tags", "notes", "properties", "acquisition_type", "source", "acquired_on", "cost", "images", "documents",
  "created_at", "updated_at",
];

export interface ArchiveFile {
  name: string;
  /** Read when the zip is built, outside the transaction. */
  upload: UploadRecord;
}

export interface ExportContents {
  csv: string;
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
  const attach = (folder: string, item: ItemRow, uploadId: number | undefined, filename: string): string | null => {
    const upload = uploadId === undefined ? undefined : store.uploads.get(uploadId);
    if (!upload) return null;
    const archiveName = freeName(taken, folder, item.item_tag, extensionOf(upload.filename || filename));
    files.push({ name: archiveName, upload });
    return archiveName;
  };

  let csv = csvRow(HEADER);
  for (const item of store.items.all({ database_id: databaseId }, "item_number, id")) {
    const images = item.images.flatMap((image) => attach("images", item, image.upload_id, image.filename) ?? []);
    const documents = item.documents.flatMap((document) => attach("documents", item, document.upload_id, document.filename) ?? []);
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
    ]);
  }
  return { csv, files };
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
    zip.addBuffer(Buffer.from(contents.csv, "utf8"), "items.csv", { mtime });
    // Images and documents are compressed already, or nearly so.
    for (const file of contents.files) {
      const bytes = readBytes(store, file.upload);
      if (bytes) zip.addBuffer(bytes, file.name, { mtime, compress: false });
    }
    zip.end();
  });
}
