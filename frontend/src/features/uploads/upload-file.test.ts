import { afterEach, describe, expect, it, vi } from "vitest";
import { recordFetch } from "@/test/fetch-recorder";
import { readFileAsBase64, uploadDocument, uploadImage } from "./upload-file";
import { uploadRequestParts } from "./upload-request-text";

afterEach(() => vi.unstubAllGlobals());

describe("readFileAsBase64", () => {
  it("gives the bytes without the data-URL prefix", async () => {
    expect(await readFileAsBase64(new Blob([new Uint8Array([0, 255, 10])]), "x")).toBe("AP8K");
  });
});

describe("uploadRequestParts", () => {
  it.each([
    ["a plain name", "photo.png", "image/png"],
    ["quotes, backslashes and control characters", 'a "b" \\c\u0001.png', ""],
    ["text beyond ASCII", "Föhn – 写真.jpg", "image/jpeg"],
  ])("makes the JSON text of { file } for %s", (_, filename, type) => {
    const parts = uploadRequestParts({ filename, content_type: type }, "AP8K");
    expect(parts[1]).toBe("AP8K");
    expect(JSON.parse(parts.join(""))).toStrictEqual({ file: { filename, content_type: type, data: "AP8K" } });
  });
});

describe("uploadImage and uploadDocument", () => {
  it.each([
    ["an image", () => uploadImage(7, new File(["png"], "a.png", { type: "image/png" })), "/databases/7/uploads", "image/png"],
    [
      "a document without a type",
      () => uploadDocument(7, new File(["hi"], "notes.txt")),
      "/databases/7/document_uploads",
      "application/octet-stream",
    ],
  ])("send %s as base64 in `file` and resolve to the signed id", async (_, send, path, type) => {
    const { requests } = recordFetch(() => Response.json({ upload: { signed_id: "sig" } }));
    expect(await send()).toBe("sig");
    expect(requests).toHaveLength(1);
    expect(requests[0]!.url.endsWith(`/api/v1${path}`)).toBe(true);
    const body = JSON.parse(requests[0]!.body!);
    expect(body.file.content_type).toBe(type);
    expect(atob(body.file.data)).toBe(type === "image/png" ? "png" : "hi");
  });

  it("refuses a file that fails its check without a request", async () => {
    const { requests } = recordFetch();
    await expect(uploadImage(7, new File(["x"], "a.pdf", { type: "application/pdf" }))).rejects.toThrow(
      "Choose a JPEG, PNG, GIF, WebP, HEIC, or HEIF image.",
    );
    expect(requests).toHaveLength(0);
  });
});
