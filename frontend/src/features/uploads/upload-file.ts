import { uploadsApi } from "@/api";
import { MAX_DOCUMENT_BYTES, MAX_IMAGE_BYTES, validateDocumentFile, validateImageFile } from "./validation";

/** Reads a file as standard base64, without the data-URL prefix. */
export function readFileAsBase64(file: Blob, message: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const result = reader.result;
      if (typeof result !== "string") return resolve("");
      const comma = result.indexOf(",");
      resolve(comma === -1 ? result : result.slice(comma + 1));
    };
    reader.onerror = () => reject(new Error(message));
    reader.onabort = () => reject(new Error(message));
    reader.readAsDataURL(file);
  });
}

export interface ImageUploadOptions {
  maxBytes?: number;
  allowSvg?: boolean;
  readErrorMessage?: string;
}

export interface DocumentUploadOptions {
  maxBytes?: number;
  readErrorMessage?: string;
}

function uploadBody(file: File, data: string) {
  return { filename: file.name, content_type: file.type || "application/octet-stream", data };
}

/** Checks, reads and sends an image; resolves to the upload's signed id. */
export async function uploadImage(
  databaseId: number,
  file: File,
  { maxBytes = MAX_IMAGE_BYTES, allowSvg = false, readErrorMessage = "Couldn't read image." }: ImageUploadOptions = {},
): Promise<string> {
  validateImageFile(file, maxBytes, allowSvg);
  const data = await readFileAsBase64(file, readErrorMessage);
  const answer = await uploadsApi.create(databaseId, uploadBody(file, data));
  return answer.upload.signed_id;
}

/** Checks, reads and sends a document; resolves to the upload's signed id. */
export async function uploadDocument(
  databaseId: number,
  file: File,
  { maxBytes = MAX_DOCUMENT_BYTES, readErrorMessage = "Couldn't read document." }: DocumentUploadOptions = {},
): Promise<string> {
  validateDocumentFile(file, maxBytes);
  const data = await readFileAsBase64(file, readErrorMessage);
  const answer = await uploadsApi.createDocument(databaseId, uploadBody(file, data));
  return answer.upload.signed_id;
}
