import { describe, expect, it } from "vitest";
import { extractClipboardImages } from "./clipboard-images";

interface FakeItem {
  kind: string;
  type: string;
  file: File | null;
}

function clipboard(files: File[], items: FakeItem[] = []): DataTransfer {
  return {
    files: files as unknown as FileList,
    items: items.map((item) => ({ kind: item.kind, type: item.type, getAsFile: () => item.file })) as unknown as DataTransferItemList,
  } as DataTransfer;
}

const named = (name: string, type: string) => new File(["x"], name, { type, lastModified: 5 });

describe("extractClipboardImages", () => {
  it.each([
    ["nothing", undefined, []],
    ["an unnamed screenshot", clipboard([named("", "image/png")]), [["pasted-image-1.png", "image/png"]]],
    [
      "two unnamed images, the second a JPEG",
      clipboard([named("", "image/png"), named(" ", "image/jpeg")]),
      [
        ["pasted-image-1.png", "image/png"],
        ["pasted-image-2.jpg", "image/jpeg"],
      ],
    ],
    ["a named photo keeps its name", clipboard([named(" holiday.webp ", "image/webp")]), [["holiday.webp", "image/webp"]]],
    ["an image by its extension alone", clipboard([named("scan.heic", "")]), [["scan.heic", "image/png"]]],
    ["text files are left out", clipboard([named("a.txt", "text/plain")]), []],
    [
      "items when the file list has no images",
      clipboard([], [
        { kind: "string", type: "text/plain", file: null },
        { kind: "file", type: "image/gif", file: named("", "") },
      ]),
      [["pasted-image-1.gif", "image/gif"]],
    ],
    [
      "items of other types are skipped before counting",
      clipboard([], [
        { kind: "file", type: "application/pdf", file: named("a.pdf", "application/pdf") },
        { kind: "file", type: "", file: named("", "image/svg+xml") },
      ]),
      [["pasted-image-1.svg", "image/svg+xml"]],
    ],
    ["an untyped item without an image file", clipboard([], [{ kind: "file", type: "", file: named("a.txt", "") }]), []],
  ])("%s", (_, data, expected) => {
    const files = extractClipboardImages(data);
    expect(files.map((f) => [f.name, f.type])).toEqual(expected);
  });

  it("keeps an image that needs no change as the same file, and the modification time of one renamed", () => {
    const kept = named("a.png", "image/png");
    expect(extractClipboardImages(clipboard([kept]))[0]).toBe(kept);
    expect(extractClipboardImages(clipboard([named("", "image/png")]))[0]!.lastModified).toBe(5);
  });
});
