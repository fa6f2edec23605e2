// Stored files: created by an upload, attached to a record once by their signed id, served by a
// capability address while a record refers to them. The bytes live in `files/` of the data folder,
// or in memory when the service has none.
import { createHash, randomBytes } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { UPLOADS_FOLDER, writeWhole } from "./file-write.ts";
import type { ImageRecord, DocumentRecord, UploadKind, UploadRecord } from "./records.ts";
import type { Store } from "./store.ts";

const memoryFiles = new WeakMap<Store, Map<string, Buffer>>();

export function filesDir(store: Store): string | null {
  return store.dataDir === null ? null : path.join(store.dataDir, UPLOADS_FOLDER);
}

function writeBytes(store: Store, storedName: string, bytes: Buffer): void {
  const dir = filesDir(store);
  if (dir === null) {
    let files = memoryFiles.get(store);
    if (!files) memoryFiles.set(store, (files = new Map()));
    files.set(storedName, bytes);
    return;
  }
  writeWhole(dir, storedName, bytes);
}

export function readBytes(store: Store, upload: UploadRecord): Buffer | null {
  const dir = filesDir(store);
  if (dir === null) return memoryFiles.get(store)?.get(upload.stored_name) ?? null;
  try {
    return fs.readFileSync(path.join(dir, upload.stored_name));
  } catch {
    return null;
  }
}

export function removeBytes(store: Store, storedName: string): void {
  const dir = filesDir(store);
  if (dir === null) memoryFiles.get(store)?.delete(storedName);
  else fs.rmSync(path.join(dir, storedName), { force: true });
}

const token = () => randomBytes(16).toString("base64url");

export function storeUpload(
  store: Store,
  fields: { database_id: number; user_id: number | null; kind: UploadKind; filename: string; content_type: string; bytes: Buffer; now: number },
): UploadRecord {
  const storedName = randomBytes(16).toString("hex");
  writeBytes(store, storedName, fields.bytes);
  return store.uploads.insert({
    id: store.nextId(),
    database_id: fields.database_id,
    user_id: fields.user_id,
    kind: fields.kind,
    filename: fields.filename,
    content_type: fields.content_type,
    byte_size: fields.bytes.length,
    sha256: createHash("sha256").update(fields.bytes).digest("hex"),
    stored_name: storedName,
    created_at: fields.now,
    signed_id: token(),
    file_key: token(),
    attached_at: null,
  });
}

/**
 * The unattached upload of this database and kind with this signed id, or the sentence saying why
 * there is none. Marks it attached: a signed id serves one write.
 */
export function attachUpload(store: Store, databaseId: number, kind: UploadKind, signedId: unknown, now: number): UploadRecord | string {
  const what = kind === "image" ? "image" : "document";
  if (typeof signedId !== "string" || signedId === "") return `Each new ${what} must name an upload by its signed_id.`;
  const upload = store.uploads.find({ signed_id: signedId });
  if (!upload || upload.database_id !== databaseId || upload.kind !== kind) return `The ${what} upload ${signedId} does not exist.`;
  if (upload.attached_at !== null) return `The ${what} upload ${signedId} has already been attached.`;
  store.uploads.update(upload.id, { attached_at: now });
  return upload;
}

/** The address a stored file is served at. */
export function fileUrl(origin: string, upload: Pick<UploadRecord, "file_key" | "filename">): string {
  return `${origin}/files/${upload.file_key}/${encodeURIComponent(upload.filename)}`;
}

/** Whether an item image or document, or a source logo, still refers to the file. */
export function isReferenced(store: Store, upload: UploadRecord): boolean {
  const column = upload.kind === "image" ? "images" : "documents";
  const inItems = store.items
    .statement(`SELECT 1 FROM items, json_each(items.${column}) WHERE json_extract(json_each.value, '$.upload_id') = ? LIMIT 1`)
    .get(upload.id);
  if (inItems) return true;
  const inLogos = store.references.statement("SELECT 1 FROM reference_entries WHERE logo_url LIKE ? LIMIT 1").get(`%/files/${upload.file_key}/%`);
  return inLogos !== undefined;
}

/** The wire form of an item image: its addresses from its stored file. */
export function imageView(store: Store, origin: string, image: ImageRecord) {
  const { upload_id, ...rest } = image;
  const upload = upload_id === undefined ? undefined : store.uploads.get(upload_id);
  if (!upload) return rest;
  const url = fileUrl(origin, upload);
  // No resizing here: every size is the original.
  return { ...rest, url, medium_url: url, thumb_url: url, filename: upload.filename };
}

export function documentView(store: Store, origin: string, document: DocumentRecord) {
  const { upload_id, ...rest } = document;
  const upload = upload_id === undefined ? undefined : store.uploads.get(upload_id);
  if (!upload) return rest;
  return { ...rest, url: fileUrl(origin, upload), filename: upload.filename, content_type: upload.content_type, byte_size: upload.byte_size };
}
