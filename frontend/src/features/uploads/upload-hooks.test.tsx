import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "@/api/errors";
import { imageCreatePayload, hasFailedUploads, hasPendingUploads, uploadedEntries } from "./upload-state";
import { useDocumentUploads } from "./use-document-uploads";
import { useImageUpload } from "./use-image-upload";
import { useImageUploads } from "./use-image-uploads";

interface Pending {
  file: File;
  resolve: (signedId: string) => void;
  reject: (error: unknown) => void;
}
const pending: Pending[] = [];

vi.mock("./upload-file", () => {
  const send = (_db: number, file: File) =>
    new Promise<string>((resolve, reject) => {
      pending.push({ file, resolve, reject });
    });
  return { uploadImage: send, uploadDocument: send };
});

let urlCount = 0;
const revoked: string[] = [];
beforeEach(() => {
  pending.length = 0;
  revoked.length = 0;
  urlCount = 0;
  URL.createObjectURL = vi.fn(() => `blob:preview-${++urlCount}`);
  URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
});
afterEach(() => vi.restoreAllMocks());

const png = (name: string, size = 3) => new File(["x".repeat(size)], name, { type: "image/png" });
const pdf = (name: string) => new File(["%PDF"], name, { type: "application/pdf" });

async function settle(index: number, outcome: string | Error) {
  await act(async () => {
    const upload = pending[index]!;
    if (typeof outcome === "string") upload.resolve(outcome);
    else upload.reject(outcome);
  });
}

function serviceError(message: string) {
  return new ApiError(
    // An empty code as well: the message otherwise falls back to it.
    { code: message ? "unprocessable" : "", ...(message ? { detail: { message } } : {}) },
    { status: 422, statusText: "", requestUrl: "", responseType: "basic" },
  );
}

describe("useImageUploads", () => {
  const setup = () => renderHook(() => useImageUploads({ databaseId: 1 }));

  it("uploads every chosen file at once, in order, and advances the input key once", async () => {
    const { result } = setup();
    act(() => result.current.chooseFiles([png("a.png"), png("b.png")]));
    expect(pending).toHaveLength(2);
    expect(result.current.state.inputKey).toBe(1);
    expect(result.current.state.primaryId).toBe(1);
    expect(result.current.state.images.map((e) => [e.id, e.isUploading, e.previewUrl])).toEqual([
      [1, true, "blob:preview-1"],
      [2, true, "blob:preview-2"],
    ]);
    expect(hasPendingUploads(result.current.state)).toBe(true);
    await settle(1, "signed-b");
    await settle(0, "signed-a");
    expect(uploadedEntries(result.current.state)).toEqual([
      { localId: 1, signed_id: "signed-a" },
      { localId: 2, signed_id: "signed-b" },
    ]);
    expect(hasPendingUploads(result.current.state)).toBe(false);
  });

  it("does nothing for an empty choice", () => {
    const { result } = setup();
    act(() => result.current.chooseFiles([]));
    act(() => result.current.chooseFiles(null));
    expect(result.current.state).toEqual({ images: [], primaryId: null, inputKey: 0 });
  });

  it("keeps a validation failure off the service, as a failed entry that can be primary", () => {
    const { result } = setup();
    act(() => result.current.chooseFiles([new File(["x"], "notes.txt", { type: "text/plain" })]));
    expect(pending).toHaveLength(0);
    expect(result.current.state.images[0]).toMatchObject({
      id: 1,
      previewUrl: null,
      isUploading: false,
      error: "Choose a JPEG, PNG, GIF, WebP, HEIC, or HEIF image.",
    });
    expect(result.current.state.primaryId).toBe(1);
    expect(hasFailedUploads(result.current.state)).toBe(true);
  });

  it("gives a HEIC photo no preview", () => {
    const { result } = setup();
    act(() => result.current.chooseFiles([new File(["x"], "IMG.HEIC", { type: "image/heic" })]));
    expect(result.current.state.images[0]!.previewUrl).toBeNull();
    expect(URL.createObjectURL).not.toHaveBeenCalled();
  });

  it.each([
    ["the service's message", serviceError("File is not a PNG image."), "File is not a PNG image."],
    ["the fallback for an empty message", serviceError(""), "Couldn't upload image."],
  ])("shows %s on a failed upload", async (_, error, text) => {
    const { result } = setup();
    act(() => result.current.chooseFiles([png("a.png")]));
    await settle(0, error);
    expect(result.current.state.images[0]).toMatchObject({ signedId: null, isUploading: false, error: text });
  });

  it.each([
    ["remove", (api: ReturnType<typeof useImageUploads>) => api.remove(1), []],
    ["reset", (api: ReturnType<typeof useImageUploads>) => api.reset(), []],
  ])("drops a late answer after %s", async (_, act_, ids) => {
    const { result } = setup();
    act(() => result.current.chooseFiles([png("a.png")]));
    act(() => act_(result.current));
    await settle(0, "late");
    expect(result.current.state.images.map((e) => e.id)).toEqual(ids);
    expect(revoked).toEqual(["blob:preview-1"]);
  });

  it("retries under the same id at the end of the list, and ignores the first attempt's answer", async () => {
    const { result } = setup();
    act(() => result.current.chooseFiles([png("a.png"), png("b.png")]));
    await settle(0, new Error("Network request failed."));
    act(() => result.current.retry(1));
    expect(result.current.state.images.map((e) => [e.id, e.isUploading, e.error])).toEqual([
      [2, true, null],
      [1, true, null],
    ]);
    expect(result.current.state.inputKey).toBe(2);
    expect(revoked).toEqual(["blob:preview-1"]);
    // A second retry while the first is running, then the older answers arrive last.
    act(() => result.current.retry(1));
    await settle(3, "third");
    await settle(2, "second");
    expect(result.current.state.images.find((e) => e.id === 1)!.signedId).toBe("third");
    expect(result.current.state.primaryId).toBe(1);
  });

  it.each([
    ["the primary moves to the first remaining entry", 1, 2],
    ["another entry's removal leaves it", 3, 1],
  ])("on remove, %s", (_, removed, primary) => {
    const { result } = setup();
    act(() => result.current.chooseFiles([png("a.png"), png("b.png"), png("c.png")]));
    act(() => result.current.remove(removed));
    expect(result.current.state.primaryId).toBe(primary);
  });

  it("adds a stored image as uploaded and primary, and keeps counting ids", () => {
    const { result } = setup();
    let id = 0;
    act(() => {
      id = result.current.addExternalImage("https://files/x.png", "signed-x");
    });
    act(() => result.current.chooseFiles([png("a.png")]));
    expect(id).toBe(1);
    expect(result.current.state.images.map((e) => [e.id, e.file, e.previewUrl, e.signedId])).toEqual([
      [1, null, "https://files/x.png", "signed-x"],
      [2, expect.any(File), "blob:preview-1", null],
    ]);
    expect(result.current.state.primaryId).toBe(1);
  });

  it("revokes its previews when it goes away", () => {
    const { result, unmount } = setup();
    act(() => result.current.chooseFiles([png("a.png"), png("b.png")]));
    unmount();
    expect(revoked.sort()).toEqual(["blob:preview-1", "blob:preview-2"]);
  });
});

describe("imageCreatePayload", () => {
  const entry = (id: number, signedId: string | null) => ({
    id,
    file: null,
    previewUrl: null,
    signedId,
    isUploading: signedId === null,
    error: null,
  });
  const three = [entry(1, "s1"), entry(2, "s2"), entry(3, null), entry(4, "s4")];
  it.each([
    ["the primary entry", 2, [{ signed_id: "s1" }, { signed_id: "s2", primary: true }, { signed_id: "s4" }]],
    ["the first uploaded without a primary", null, [{ signed_id: "s1", primary: true }, { signed_id: "s2" }, { signed_id: "s4" }]],
    ["none when the primary is still uploading", 3, [{ signed_id: "s1" }, { signed_id: "s2" }, { signed_id: "s4" }]],
  ])("marks %s", (_, primaryId, payload) => {
    expect(imageCreatePayload({ images: three, primaryId, inputKey: 0 })).toEqual(payload);
  });
});

describe("useDocumentUploads", () => {
  it("validates, uploads, retries and drops late answers as the image hook does", async () => {
    const { result } = renderHook(() => useDocumentUploads(1));
    act(() => result.current.chooseFiles([pdf("a.pdf"), pdf("report.pdf.exe"), pdf("c.pdf")]));
    expect(pending).toHaveLength(2);
    expect(result.current.state.documents[1]!.error).toBe(
      "Choose a PDF, text, CSV, Word, Excel, PowerPoint, RTF, or OpenDocument file.",
    );
    await settle(0, serviceError(""));
    expect(result.current.state.documents[0]!.error).toBe("Couldn't upload document.");
    act(() => result.current.retry(1));
    act(() => result.current.remove(3));
    await settle(1, "late");
    await settle(2, "signed-a");
    expect(result.current.state.documents.map((d) => [d.id, d.signedId])).toEqual([
      [2, null],
      [1, "signed-a"],
    ]);
    act(() => result.current.reset());
    expect(result.current.state).toEqual({ documents: [], inputKey: 3 });
  });
});

describe("useImageUpload", () => {
  const setup = () => renderHook(() => useImageUpload({ databaseId: 1, allowSvg: true, uploadErrorMessage: "Couldn't upload logo." }));

  it("replaces the file whole and keeps only the latest answer", async () => {
    const { result } = setup();
    act(() => result.current.chooseFile(png("a.png")));
    act(() => result.current.chooseFile(new File(["<svg/>"], "b.svg", { type: "image/svg+xml" })));
    await settle(1, "signed-b");
    await settle(0, "signed-a");
    expect(result.current.state).toMatchObject({ signedId: "signed-b", previewUrl: "blob:preview-2", inputKey: 0 });
    expect(revoked).toEqual(["blob:preview-1"]);
  });

  it("retries the remembered file and advances the input key; a reset drops late answers", async () => {
    const { result } = setup();
    act(() => result.current.chooseFile(png("a.png")));
    await settle(0, serviceError(""));
    expect(result.current.state.error).toBe("Couldn't upload logo.");
    act(() => result.current.retry());
    expect(result.current.state).toMatchObject({ isUploading: true, error: null, inputKey: 1 });
    act(() => result.current.chooseFile(null));
    await settle(1, "late");
    expect(result.current.state).toEqual({
      file: null,
      previewUrl: null,
      signedId: null,
      isUploading: false,
      error: null,
      inputKey: 2,
    });
  });
});
