// Reads files and encodes them on a worker thread, so a large upload never stalls the page while
// its bytes are read, encoded as base64 and turned into the request's JSON text.
import { uploadRequestParts, type UploadFileFields } from "./upload-request-text";

declare const FileReaderSync: { new (): { readAsDataURL(blob: Blob): string } };

/** Without `request`: the file's base64; with it: the whole upload body as a JSON blob. */
export interface EncodeJob {
  id: number;
  file: Blob;
  request?: UploadFileFields;
}

export type EncodeAnswer = { id: number; data: string } | { id: number; body: Blob } | { id: number; failed: true };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<EncodeJob>) => void) | null;
  postMessage(answer: EncodeAnswer): void;
};

scope.onmessage = ({ data: { id, file, request } }) => {
  let data: string;
  try {
    const url = new FileReaderSync().readAsDataURL(file);
    data = url.slice(url.indexOf(",") + 1);
  } catch {
    scope.postMessage({ id, failed: true });
    return;
  }
  if (request === undefined) scope.postMessage({ id, data });
  else scope.postMessage({ id, body: new Blob(uploadRequestParts(request, data), { type: "application/json" }) });
};
