/** Largest image the service takes: 20 MiB. */
export const MAX_IMAGE_BYTES = 20 * 1024 * 1024;
/** Largest document the service takes: 5 MiB. */
export const MAX_DOCUMENT_BYTES = 5 * 1024 * 1024;

export const IMAGE_MIME_TYPES = ["image/jpeg", "image/png", "image/gif", "image/webp", "image/heic", "image/heif"];
export const IMAGE_EXTENSIONS = ["jpg", "jpeg", "png", "gif", "webp", "heic", "heif"];
const SVG_MIME_TYPE = "image/svg+xml";
const SVG_EXTENSION = "svg";

export const DOCUMENT_MIME_TYPES = [
  "application/pdf",
  "text/plain",
  "text/csv",
  "application/rtf",
  "application/msword",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "application/vnd.ms-excel",
  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  "application/vnd.ms-powerpoint",
  "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  "application/vnd.oasis.opendocument.text",
  "application/vnd.oasis.opendocument.spreadsheet",
];
export const DOCUMENT_EXTENSIONS = ["pdf", "txt", "csv", "rtf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods"];

/** The `accept` list of a document file input: the extensions and the MIME types. */
export const DOCUMENT_ACCEPT = [...DOCUMENT_EXTENSIONS.map((ext) => `.${ext}`), ...DOCUMENT_MIME_TYPES].join(",");

const IMAGE_TYPE_MESSAGE = "Choose a JPEG, PNG, GIF, WebP, HEIC, or HEIF image.";
const IMAGE_OR_SVG_TYPE_MESSAGE = "Choose a JPEG, PNG, GIF, WebP, HEIC, HEIF, or SVG image.";
const DOCUMENT_TYPE_MESSAGE = "Choose a PDF, text, CSV, Word, Excel, PowerPoint, RTF, or OpenDocument file.";

export class UploadValidationError extends Error {
  override readonly name = "UploadValidationError";
}

/** The lower-cased text after the last "."; a name without "." is its own extension. */
export function fileExtension(name: string): string {
  const lower = name.toLowerCase();
  const dot = lower.lastIndexOf(".");
  return dot === -1 ? lower : lower.slice(dot + 1);
}

/** Whole MiB as they are, others with one decimal: 5242880 → "5 MiB", 1500000 → "1.4 MiB". */
export function formatMiB(bytes: number): string {
  const mib = bytes / 1_048_576;
  return `${Number.isInteger(mib) ? String(mib) : mib.toFixed(1)} MiB`;
}

type FileFacts = Pick<File, "name" | "size" | "type">;

export function validateImageFile(file: FileFacts, maxBytes = MAX_IMAGE_BYTES, allowSvg = false): void {
  if (file.size > maxBytes) {
    throw new UploadValidationError(`Choose an image smaller than ${formatMiB(maxBytes)}.`);
  }
  const types = allowSvg ? [...IMAGE_MIME_TYPES, SVG_MIME_TYPE] : IMAGE_MIME_TYPES;
  const extensions = allowSvg ? [...IMAGE_EXTENSIONS, SVG_EXTENSION] : IMAGE_EXTENSIONS;
  const mime = file.type.toLowerCase();
  const typeOk = mime !== "" ? types.includes(mime) : extensions.includes(fileExtension(file.name));
  if (!typeOk) throw new UploadValidationError(allowSvg ? IMAGE_OR_SVG_TYPE_MESSAGE : IMAGE_TYPE_MESSAGE);
}

export function validateDocumentFile(file: FileFacts, maxBytes = MAX_DOCUMENT_BYTES): void {
  if (file.size > maxBytes) {
    throw new UploadValidationError(`Choose a document smaller than ${formatMiB(maxBytes)}.`);
  }
  const mime = file.type.toLowerCase();
  const mimeRefused = mime !== "" && mime !== "application/octet-stream" && !DOCUMENT_MIME_TYPES.includes(mime);
  // The extension must match whatever the type says: a generic or missing type is common.
  if (mimeRefused || !DOCUMENT_EXTENSIONS.includes(fileExtension(file.name))) {
    throw new UploadValidationError(DOCUMENT_TYPE_MESSAGE);
  }
}

/** HEIC and HEIF photos, which browsers cannot preview. */
export function isHeicFile(file: Pick<File, "name" | "type">): boolean {
  const mime = file.type.toLowerCase();
  if (mime === "image/heic" || mime === "image/heif") return true;
  const ext = fileExtension(file.name);
  return ext === "heic" || ext === "heif";
}
