import { ApiError } from "@/api/errors";
import type { RenderedLabel } from "@/api/records";

export const LABEL_URL_LIFETIME_MS = 60_000;

function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const PDF_TYPE = "application/pdf";
const PDF_SIGNATURE = "%PDF-";

/**
 * The label's bytes, refused unless they are a PDF: the window shows them as a document of the
 * app's own origin, where anything but a PDF (an HTML page above all) could run script.
 */
export function labelPdfBytes(label: RenderedLabel): Uint8Array<ArrayBuffer> {
  if (label.payload_format.trim().toLowerCase() !== PDF_TYPE) {
    throw new Error(`The label is not a PDF: the service sent ${label.payload_format || "no type"}.`);
  }
  const bytes = decodeBase64(label.payload_base64);
  const head = String.fromCharCode(...bytes.subarray(0, PDF_SIGNATURE.length));
  if (head !== PDF_SIGNATURE) throw new Error(`The label is not a PDF: its content does not start with ${PDF_SIGNATURE}.`);
  return bytes;
}

/**
 * Shows the rendered PDF in the window opened for it within the click, or, when the browser gave
 * none, in a new one. The object URL stops working a minute later. Throws, showing nothing, when the
 * label is not a PDF.
 */
export function openLabelPdf(label: RenderedLabel, target: Window | null): void {
  const blob = new Blob([labelPdfBytes(label)], { type: PDF_TYPE });
  const url = URL.createObjectURL(blob);
  if (target) {
    target.document.title = label.filename;
    target.location.href = url;
  } else {
    window.open(url, "_blank", "noopener,noreferrer");
  }
  setTimeout(() => URL.revokeObjectURL(url), LABEL_URL_LIFETIME_MS);
}

/**
 * Opens the window for a preview at once, while the click still allows it. Its opener is dropped
 * before anything is shown in it ("noopener" would leave no window to navigate later).
 */
export function openPendingLabelWindow(): Window | null {
  const target = window.open("about:blank", "_blank");
  if (target) {
    target.opener = null;
    target.document.title = "Item label";
    target.document.body.textContent = "Loading label...";
  }
  return target;
}

export function labelErrorText(error: unknown, fallback: string): string {
  if (error instanceof ApiError) return error.message === "" ? fallback : error.message;
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return fallback;
}
