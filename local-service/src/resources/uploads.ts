// POST /databases/{db}/uploads and /document_uploads: a file sent as base64 in `file`, checked and
// stored; the answer's signed id lets one later write attach it.
import type { Context } from "../http/context.ts";
import { validationFailed } from "../http/errors.ts";
import { created } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { isObject } from "../http/validate.ts";
import { cleanFilename, decodeStrictBase64, DOCUMENT_MAX_BYTES, IMAGE_MAX_BYTES, recognise } from "../store/file-types.ts";
import type { UploadKind } from "../store/records.ts";
import { storeUpload } from "../store/uploads.ts";
import { databaseFor } from "./access.ts";

const MIB = 1024 * 1024;

function readFile(body: unknown, kind: UploadKind) {
  if (!isObject(body) || !isObject(body.file)) {
    throw validationFailed(['The request body must be an object with the member "file" holding an object.']);
  }
  const file = body.file;
  const errors: string[] = [];
  const filename = typeof file.filename === "string" ? cleanFilename(file.filename) : "";
  if (typeof file.filename !== "string") errors.push("File name must be text.");
  else if (filename === "") errors.push("File name can't be blank.");
  const contentType = file.content_type === undefined || file.content_type === null ? "" : file.content_type;
  if (typeof contentType !== "string") errors.push("Content type must be text.");
  let bytes: Buffer | null = null;
  if (typeof file.data !== "string") errors.push("Data must be the file's bytes in base64.");
  else {
    bytes = decodeStrictBase64(file.data);
    if (bytes === null) errors.push("Data is not valid base64.");
  }
  if (errors.length > 0) throw validationFailed(errors);
  const limit = kind === "image" ? IMAGE_MAX_BYTES : DOCUMENT_MAX_BYTES;
  if (bytes!.length === 0) throw validationFailed(["File is empty."]);
  if (bytes!.length > limit) {
    throw validationFailed([`File is too large (maximum is ${limit / MIB} MiB).`]);
  }
  const type = recognise(kind, filename, contentType as string, bytes!);
  if (typeof type === "string") throw validationFailed([type]);
  return { filename, bytes: bytes!, contentType: type.servedAs };
}

function upload(kind: UploadKind) {
  return (ctx: Context) => {
    const { database } = databaseFor(ctx, ctx.int("db"));
    const file = readFile(ctx.body, kind);
    const record = storeUpload(ctx.service.store, {
      database_id: database.id,
      user_id: ctx.user.id,
      kind,
      filename: file.filename,
      content_type: file.contentType,
      bytes: file.bytes,
      now: ctx.service.nowSeconds(),
    });
    return created({
      upload: { signed_id: record.signed_id, filename: record.filename, content_type: record.content_type, byte_size: record.byte_size },
    });
  };
}

export default [api.post("/databases/{db}/uploads", upload("image")), api.post("/databases/{db}/document_uploads", upload("document"))];
