// GET /files/{key}/{filename}: a stored file by its capability address. No sign-in (the desktop
// page's images and the system browser carry no token), and nothing served here may run as a page
// of this origin: the type is the one recognised at upload, never sniffed, and the policy sandboxes it.
import type { Context } from "../http/context.ts";
import { notFound } from "../http/errors.ts";
import { Reply } from "../http/reply.ts";
import { page } from "../http/router.ts";
import { isReferenced, readBytes } from "../store/uploads.ts";

const INLINE = /^(image\/|application\/pdf$|text\/)/;

function contentDisposition(inline: boolean, filename: string): string {
  const fallback = filename.replace(/[^\x20-\x7E]|["\\]/g, "_");
  return `${inline ? "inline" : "attachment"}; filename="${fallback}"; filename*=UTF-8''${encodeURIComponent(filename)}`;
}

function serve(ctx: Context) {
  const store = ctx.service.store;
  const upload = store.uploads.find({ file_key: ctx.text("key") });
  if (!upload || upload.filename !== ctx.text("filename") || !isReferenced(store, upload)) throw notFound("File not found.");
  const bytes = readBytes(store, upload);
  if (!bytes) throw notFound("File not found.");
  const type = upload.content_type.split(";")[0]!;
  return new Reply(
    200,
    {
      "content-type": upload.content_type,
      "x-content-type-options": "nosniff",
      "content-security-policy": "default-src 'none'; sandbox",
      "content-disposition": contentDisposition(INLINE.test(type), upload.filename),
      "cross-origin-resource-policy": "cross-origin",
      "cache-control": "public, max-age=31536000, immutable",
      "referrer-policy": "no-referrer",
    },
    bytes,
  );
}

export default [page.get("/files/{key:text}/{filename:text}", serve)];
