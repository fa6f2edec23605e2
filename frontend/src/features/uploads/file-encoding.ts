import type { EncodeAnswer, EncodeJob } from "./encode-worker";
import { uploadRequestParts, type UploadFileFields } from "./upload-request-text";

interface Pending {
  job: Omit<EncodeJob, "id">;
  message: string;
  resolve: (answer: string | Blob) => void;
  reject: (error: Error) => void;
}

/** Reads on the calling thread: where workers are missing or their script cannot be loaded. */
function readHere(file: Blob, message: string): Promise<string> {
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

async function encodeHere({ file, request }: Omit<EncodeJob, "id">, message: string): Promise<string | Blob> {
  const data = await readHere(file, message);
  return request === undefined ? data : new Blob(uploadRequestParts(request, data), { type: "application/json" });
}

// One worker for the page's life, started on the first read; null once it is known to be unusable.
let worker: Worker | null | undefined;
const pending = new Map<number, Pending>();
let nextJob = 1;

function giveUpWorker() {
  worker?.terminate();
  worker = null;
  const waiting = [...pending.values()];
  pending.clear();
  for (const { job, message, resolve, reject } of waiting) encodeHere(job, message).then(resolve, reject);
}

function encodeWorker(): Worker | null {
  if (worker !== undefined) return worker;
  if (typeof Worker === "undefined") return (worker = null);
  try {
    worker = new Worker(new URL("./encode-worker.ts", import.meta.url), { type: "module" });
  } catch {
    return (worker = null);
  }
  worker.onmessage = ({ data: answer }: MessageEvent<EncodeAnswer>) => {
    const waiting = pending.get(answer.id);
    if (waiting === undefined) return;
    pending.delete(answer.id);
    if ("data" in answer) waiting.resolve(answer.data);
    else if ("body" in answer) waiting.resolve(answer.body);
    else waiting.reject(new Error(waiting.message));
  };
  // The worker answers every read fault itself, so an error here means its script did not load.
  worker.onerror = (event) => {
    event.preventDefault();
    giveUpWorker();
  };
  return worker;
}

function encode(job: Omit<EncodeJob, "id">, message: string): Promise<string | Blob> {
  const encoder = encodeWorker();
  if (encoder === null) return encodeHere(job, message);
  return new Promise((resolve, reject) => {
    const id = nextJob++;
    pending.set(id, { job, message, resolve, reject });
    encoder.postMessage({ id, ...job } satisfies EncodeJob);
  });
}

/** True where files are encoded on a worker thread. */
export function encodesOffMainThread(): boolean {
  return encodeWorker() !== null;
}

/** Reads a file as standard base64, without the data-URL prefix; rejects with `message` when it cannot be read. */
export async function readFileAsBase64(file: Blob, message: string): Promise<string> {
  const data = await encode({ file }, message);
  return typeof data === "string" ? data : "";
}

/** The JSON text of an upload's body `{ file }`, read and encoded off the main thread where it can be. */
export async function encodeUploadBody(file: Blob, fields: UploadFileFields, message: string): Promise<Blob> {
  const body = await encode({ file, request: fields }, message);
  return typeof body === "string" ? new Blob([body]) : body;
}
