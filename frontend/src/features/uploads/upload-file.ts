import { uploadsApi } from "@/api/catalogue";
import { EncodedJson } from "@/api/client";
import type { Upload, UploadFile } from "@/api/records";
import { isDesktopRuntime } from "@/api/shell";
import { encodeUploadBody, encodesOffMainThread, readFileAsBase64 } from "./file-encoding";
import { MAX_DOCUMENT_BYTES, MAX_IMAGE_BYTES, validateDocumentFile, validateImageFile } from "./validation";

export { readFileAsBase64 };

export interface ImageUploadOptions {
  maxBytes?: number;
  allowSvg?: boolean;
  readErrorMessage?: string;
}

export interface DocumentUploadOptions {
  maxBytes?: number;
  readErrorMessage?: string;
}

interface Send {
  plain: (db: number, file: UploadFile) => Promise<{ upload: Upload }>;
  encoded: (db: number, body: EncodedJson) => Promise<{ upload: Upload }>;
}

async function send(databaseId: number, file: File, message: string, { plain, encoded }: Send): Promise<string> {
  const fields = { filename: file.name, content_type: file.type || "application/octet-stream" };
  // The website sends the JSON text the worker built; the desktop host takes the body as a JSON value.
  const answer =
    !isDesktopRuntime() && encodesOffMainThread()
      ? await encoded(databaseId, new EncodedJson(await encodeUploadBody(file, fields, message)))
      : await plain(databaseId, { ...fields, data: await readFileAsBase64(file, message) });
  return answer.upload.signed_id;
}

/** Checks, reads and sends an image; resolves to the upload's signed id. */
export async function uploadImage(
  databaseId: number,
  file: File,
  { maxBytes = MAX_IMAGE_BYTES, allowSvg = false, readErrorMessage = "Couldn't read image." }: ImageUploadOptions = {},
): Promise<string> {
  validateImageFile(file, maxBytes, allowSvg);
  return send(databaseId, file, readErrorMessage, { plain: uploadsApi.create, encoded: uploadsApi.createEncoded });
}

/** Checks, reads and sends a document; resolves to the upload's signed id. */
export async function uploadDocument(
  databaseId: number,
  file: File,
  { maxBytes = MAX_DOCUMENT_BYTES, readErrorMessage = "Couldn't read document." }: DocumentUploadOptions = {},
): Promise<string> {
  validateDocumentFile(file, maxBytes);
  return send(databaseId, file, readErrorMessage, {
    plain: uploadsApi.createDocument,
    encoded: uploadsApi.createDocumentEncoded,
  });
}
