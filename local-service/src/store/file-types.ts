// What the service accepts as an uploaded image or document: the declared type and the extension
// must be on the allow-list, and the bytes must begin as that kind of file does. The type a file is
// served with comes from what it was recognised as, never from what the client declared.
import type { UploadKind } from "./records.ts";

export const IMAGE_MAX_BYTES = 20 * 1024 * 1024;
export const DOCUMENT_MAX_BYTES = 5 * 1024 * 1024;

interface FileType {
  extensions: string[];
  /** MIME types a client may declare for it. */
  mimeTypes: string[];
  /** The type it is served with. */
  servedAs: string;
  /** Served inline (images, PDF, text); everything else is a download. */
  inline: boolean;
  matches: (bytes: Buffer) => boolean;
}

const starts = (bytes: Buffer, ...prefix: number[]) => prefix.every((byte, i) => bytes[i] === byte);
const ascii = (bytes: Buffer, at: number, text: string) => bytes.subarray(at, at + text.length).toString("latin1") === text;

const HEIF_BRANDS = new Set(["heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "avif"]);
const isHeif = (bytes: Buffer) => ascii(bytes, 4, "ftyp") && HEIF_BRANDS.has(bytes.subarray(8, 12).toString("latin1"));

/** Text: valid UTF-8 without NUL or other control characters besides tab, line feed, carriage return and form feed. */
function isPlainText(bytes: Buffer): boolean {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return false;
  }
  return !/[\u0000-\u0008\u000B\u000E-\u001F\u007F]/.test(text);
}

const isSvg = (bytes: Buffer) => isPlainText(bytes) && /^\uFEFF?\s*(<\?xml[^>]*>\s*)?(<!--[\s\S]*?-->\s*)*(<!DOCTYPE svg[^>]*>\s*)?<svg[\s>]/i.test(bytes.toString("utf8"));
const isOle = (bytes: Buffer) => starts(bytes, 0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1);
const isZip = (bytes: Buffer) => starts(bytes, 0x50, 0x4b, 0x03, 0x04);

const IMAGE_TYPES: FileType[] = [
  { extensions: ["jpg", "jpeg"], mimeTypes: ["image/jpeg"], servedAs: "image/jpeg", inline: true, matches: (b) => starts(b, 0xff, 0xd8, 0xff) },
  { extensions: ["png"], mimeTypes: ["image/png"], servedAs: "image/png", inline: true, matches: (b) => starts(b, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a) },
  { extensions: ["gif"], mimeTypes: ["image/gif"], servedAs: "image/gif", inline: true, matches: (b) => ascii(b, 0, "GIF87a") || ascii(b, 0, "GIF89a") },
  { extensions: ["webp"], mimeTypes: ["image/webp"], servedAs: "image/webp", inline: true, matches: (b) => ascii(b, 0, "RIFF") && ascii(b, 8, "WEBP") },
  { extensions: ["heic"], mimeTypes: ["image/heic"], servedAs: "image/heic", inline: true, matches: isHeif },
  { extensions: ["heif"], mimeTypes: ["image/heif"], servedAs: "image/heif", inline: true, matches: isHeif },
  // Logos may be SVG; it is served under a sandboxing policy, so its scripts never run.
  { extensions: ["svg"], mimeTypes: ["image/svg+xml"], servedAs: "image/svg+xml", inline: true, matches: isSvg },
];

const DOCUMENT_TYPES: FileType[] = [
  { extensions: ["pdf"], mimeTypes: ["application/pdf"], servedAs: "application/pdf", inline: true, matches: (b) => ascii(b, 0, "%PDF-") },
  { extensions: ["txt"], mimeTypes: ["text/plain"], servedAs: "text/plain; charset=utf-8", inline: true, matches: isPlainText },
  { extensions: ["csv"], mimeTypes: ["text/csv"], servedAs: "text/csv; charset=utf-8", inline: true, matches: isPlainText },
  { extensions: ["rtf"], mimeTypes: ["application/rtf"], servedAs: "application/rtf", inline: false, matches: (b) => ascii(b, 0, "{\\rtf") },
  { extensions: ["doc"], mimeTypes: ["application/msword"], servedAs: "application/msword", inline: false, matches: isOle },
  { extensions: ["xls"], mimeTypes: ["application/vnd.ms-excel"], servedAs: "application/vnd.ms-excel", inline: false, matches: isOle },
  { extensions: ["ppt"], mimeTypes: ["application/vnd.ms-powerpoint"], servedAs: "application/vnd.ms-powerpoint", inline: false, matches: isOle },
  ...(
    [
      ["docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"],
      ["xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"],
      ["pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"],
      ["odt", "application/vnd.oasis.opendocument.text"],
      ["ods", "application/vnd.oasis.opendocument.spreadsheet"],
    ] as const
  ).map(([ext, mime]): FileType => ({ extensions: [ext], mimeTypes: [mime], servedAs: mime, inline: false, matches: isZip })),
];

const ALL_DOCUMENT_MIME_TYPES = new Set(DOCUMENT_TYPES.flatMap((t) => t.mimeTypes));

export function extensionOf(filename: string): string {
  const lower = filename.toLowerCase();
  const dot = lower.lastIndexOf(".");
  return dot === -1 ? lower : lower.slice(dot + 1);
}

export interface Recognised {
  servedAs: string;
  inline: boolean;
  svg: boolean;
}

/**
 * The type of an uploaded file, or the sentence that refuses it. An image is known by its declared
 * type (by its extension when the type is generic); a document always by its extension.
 */
export function recognise(kind: UploadKind, filename: string, declared: string, bytes: Buffer): Recognised | string {
  const mime = declared.split(";")[0]!.trim().toLowerCase();
  const generic = mime === "" || mime === "application/octet-stream";
  const ext = extensionOf(filename);
  if (kind === "image") {
    const type = generic ? IMAGE_TYPES.find((t) => t.extensions.includes(ext)) : IMAGE_TYPES.find((t) => t.mimeTypes.includes(mime));
    if (!type) return "File must be a JPEG, PNG, GIF, WebP, HEIC, HEIF or SVG image.";
    if (!type.matches(bytes)) return `File is not a ${type.extensions[0]!.toUpperCase()} image: its content does not match its type.`;
    return { servedAs: type.servedAs, inline: type.inline, svg: type.servedAs === "image/svg+xml" };
  }
  const type = DOCUMENT_TYPES.find((t) => t.extensions.includes(ext));
  if (!type || (!generic && !ALL_DOCUMENT_MIME_TYPES.has(mime))) {
    return "File must be a PDF, text, CSV, Word, Excel, PowerPoint, RTF or OpenDocument file.";
  }
  if (!type.matches(bytes)) return `File is not a valid .${ext} file: its content does not match its name.`;
  return { servedAs: type.servedAs, inline: type.inline, svg: false };
}

/** Standard base64 with its padding, nothing else; the decoded bytes or null. */
export function decodeStrictBase64(text: string): Buffer | null {
  if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) return null;
  const bytes = Buffer.from(text, "base64");
  // Node ignores stray bits in the last character; a canonical encoding has none.
  return bytes.toString("base64") === text ? bytes : null;
}

/** The last path part of a name, without control characters, trimmed, at most 255 characters. */
export function cleanFilename(name: string): string {
  const base = name.split(/[/\\]/).pop() ?? "";
  const cleaned = base.replace(/[\u0000-\u001F\u007F-\u009F]/g, "").trim();
  const limited = Array.from(cleaned).slice(-255).join("");
  return limited === "." || limited === ".." ? "" : limited;
}
