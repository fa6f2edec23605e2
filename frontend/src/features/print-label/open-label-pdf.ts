import { ApiError } from "@/api/errors";
import type { RenderedLabel } from "@/api/records";

export const LABEL_URL_LIFETIME_MS = 60_000;

function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * Shows the rendered PDF in the window opened for it within the click, or, when the browser gave
 * none, in a new one. The object URL stops working a minute later.
 */
export function openLabelPdf(label: RenderedLabel, target: Window | null): void {
  const blob = new Blob([decodeBase64(label.payload_base64)], { type: label.payload_format });
  const url = URL.createObjectURL(blob);
  if (target) {
    target.document.title = label.filename;
    target.location.href = url;
  } else {
    window.open(url, "_blank", "noopener,noreferrer");
  }
  setTimeout(() => URL.revokeObjectURL(url), LABEL_URL_LIFETIME_MS);
}

/** Opens the window for a preview at once, while the click still allows it. */
export function openPendingLabelWindow(): Window | null {
  const target = window.open("about:blank", "_blank");
  if (target) {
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
