// Full exports of a database, for its owner: one at a time, built by the export worker, offered by a
// signed address until they expire, then removed.
import { createHmac, timingSafeEqual } from "node:crypto";
import type { Context } from "../http/context.ts";
import { notFound, ServiceError } from "../http/errors.ts";
import { created, json, Reply } from "../http/reply.ts";
import { api, page } from "../http/router.ts";
import { readArchive, removeArchive } from "../store/export-files.ts";
import type { ExportRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import { databaseFor, requireOwner } from "./access.ts";

const ACTIVE = new Set(["pending", "generating"]);

function signature(record: ExportRecord): string {
  return createHmac("sha256", record.download_secret ?? "").update(`${record.id}.${record.expires_at}`).digest("base64url");
}

/** The capability address of a ready archive: it names the export, its expiry and a signature of both. */
function downloadUrl(origin: string, record: ExportRecord): string | null {
  if (record.status !== "ready" || !record.archive_filename || !record.download_secret || record.expires_at === null) return null;
  const query = new URLSearchParams({ expires: String(record.expires_at), signature: signature(record) });
  return `${origin}/export-archives/${record.id}/${encodeURIComponent(record.archive_filename)}?${query}`;
}

function exportView(origin: string, record: ExportRecord) {
  return {
    id: record.id,
    status: record.status,
    archive_filename: record.archive_filename,
    archive_byte_size: record.byte_size,
    created_at: record.created_at,
    expires_at: record.expires_at,
    removed_at: record.removed_at,
    failure_message: record.failure_message,
    download_url: downloadUrl(origin, record),
  };
}

/** Marks an expired archive removed; its file goes once that has committed. */
function expire(store: Store, record: ExportRecord, now: number): ExportRecord {
  if (record.status !== "ready" || record.expires_at === null || record.expires_at > now) return record;
  const storedName = record.stored_name;
  const patch = { status: "removed" as const, removed_at: now, stored_name: null, download_secret: null };
  store.exports.update(record.id, patch);
  if (storedName) {
    store
      .request(() => {
        if (!store.exports.find({ stored_name: storedName })) removeArchive(store, storedName);
      })
      .catch((error: unknown) => console.error("local-service: could not remove an archive:", error));
  }
  return { ...record, ...patch };
}

function ownedDatabase(ctx: Context, action: string) {
  const access = databaseFor(ctx, ctx.int("db"));
  requireOwner(access, action);
  return access.database;
}

function list(ctx: Context) {
  const store = ctx.service.store;
  const database = ownedDatabase(ctx, "see its exports");
  const now = ctx.service.nowSeconds();
  const exports = store.exports
    .all({ database_id: database.id }, "created_at DESC, id DESC")
    .map((record) => exportView(ctx.service.authOrigin(), expire(store, record, now)));
  return { exports };
}

function create(ctx: Context) {
  const store = ctx.service.store;
  const database = ownedDatabase(ctx, "export it");
  const active = store.exports.all({ database_id: database.id }).find((record) => ACTIVE.has(record.status));
  if (active) {
    throw new ServiceError(409, "export_unavailable", "An export can't be started now.", {
      message: "An export of this database is already running.",
      extra: { reason: "active_export_exists", export_id: active.id },
    });
  }
  const record = store.exports.insert({
    id: store.nextId(),
    database_id: database.id,
    user_id: ctx.user.id,
    format: "zip",
    status: "pending",
    stored_name: null,
    byte_size: null,
    created_at: ctx.service.nowSeconds(),
    finished_at: null,
    archive_filename: null,
    expires_at: null,
    removed_at: null,
    failure_message: null,
    download_secret: null,
  });
  ctx.service.exportWorker.created(record.id);
  return created({ export: exportView(ctx.service.authOrigin(), record) });
}

function sameText(a: string, b: string): boolean {
  const left = Buffer.from(a);
  const right = Buffer.from(b);
  return left.length === right.length && timingSafeEqual(left, right);
}

// No sign-in: the desktop web view follows the link without a token or cookie. The signature is
// the capability; anything that does not match answers as if the archive never existed.
function download(ctx: Context) {
  const store = ctx.service.store;
  const record = store.exports.get(ctx.int("id"));
  const expires = ctx.form.get("expires") ?? "";
  const given = ctx.form.get("signature") ?? "";
  const missing = () => notFound("Export not found.");
  if (!record || record.archive_filename !== ctx.text("filename")) throw missing();
  if (record.status === "removed") throw gone();
  if (record.status !== "ready" || String(record.expires_at) !== expires || !sameText(signature(record), given)) throw missing();
  const now = ctx.service.nowSeconds();
  if (record.expires_at !== null && record.expires_at <= now) {
    // This request's writes roll back with its error answer: the removal runs in one of its own.
    store
      .request(() => {
        const current = store.exports.get(record.id);
        if (current) expire(store, current, now);
      })
      .catch((error: unknown) => console.error("local-service: could not remove an archive:", error));
    throw gone();
  }
  const bytes = record.stored_name ? readArchive(store, record.stored_name) : null;
  if (!bytes) throw missing();
  const fallback = record.archive_filename.replace(/[^\x20-\x7E]|["\\]/g, "_");
  return new Reply(
    200,
    {
      "content-type": "application/zip",
      "content-disposition": `attachment; filename="${fallback}"; filename*=UTF-8''${encodeURIComponent(record.archive_filename)}`,
      "x-content-type-options": "nosniff",
      "cache-control": "private, no-store",
      "referrer-policy": "no-referrer",
    },
    bytes,
  );
}

function gone(): ServiceError {
  return new ServiceError(410, "export_expired", "The archive has expired.", { message: "This archive has expired and was removed." });
}

export default [
  api.get("/databases/{db}/exports", list),
  api.post("/databases/{db}/exports", create),
  page.get("/export-archives/{id}/{filename:text}", download),
];
