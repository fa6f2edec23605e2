import { describe, expect, it } from "vitest";
import {
  MAX_IMAGE_BYTES,
  UploadValidationError,
  formatMiB,
  isHeicFile,
  validateDocumentFile,
  validateImageFile,
} from "./validation";

const file = (name: string, type: string, size = 10) => ({ name, type, size });

describe("formatMiB", () => {
  it.each([
    [5_242_880, "5 MiB"],
    [20_971_520, "20 MiB"],
    [1_500_000, "1.4 MiB"],
    [0, "0 MiB"],
    [1_048_577, "1.0 MiB"],
  ])("%d bytes read %s", (bytes, text) => expect(formatMiB(bytes)).toBe(text));
});

describe("validateImageFile", () => {
  const TYPE = "Choose a JPEG, PNG, GIF, WebP, HEIC, or HEIF image.";
  const SVG_TYPE = "Choose a JPEG, PNG, GIF, WebP, HEIC, HEIF, or SVG image.";
  it.each([
    ["exactly 20 MiB", file("a.png", "image/png", MAX_IMAGE_BYTES), false, null],
    ["one byte over 20 MiB", file("a.png", "image/png", MAX_IMAGE_BYTES + 1), false, "Choose an image smaller than 20 MiB."],
    ["photo.png without a type", file("photo.png", ""), false, null],
    ["photo.png typed as a PDF", file("photo.png", "application/pdf"), false, TYPE],
    ["an allowed type whatever the name", file("scan.bin", "image/jpeg"), false, null],
    ["upper-case type", file("x", "IMAGE/PNG"), false, null],
    ["no type and an unknown extension", file("notes.txt", ""), false, TYPE],
    ["HEIC", file("IMG_1.HEIC", ""), false, null],
    ["SVG where SVG is not allowed", file("logo.svg", "image/svg+xml"), false, TYPE],
    ["SVG where allowed", file("logo.svg", "image/svg+xml"), true, null],
    ["svg extension where allowed", file("logo.svg", ""), true, null],
    ["a wrong type where SVG is allowed", file("logo.txt", "text/plain"), true, SVG_TYPE],
  ])("%s", (_, input, allowSvg, message) => {
    const run = () => validateImageFile(input, undefined, allowSvg);
    if (message === null) expect(run).not.toThrow();
    else expect(run).toThrow(new UploadValidationError(message));
  });

  it("names a custom limit", () => {
    expect(() => validateImageFile(file("a.png", "image/png", 3 * 1_048_576), 2 * 1_048_576)).toThrow(
      "Choose an image smaller than 2 MiB.",
    );
  });

  it("throws an UploadValidationError by name", () => {
    try {
      validateImageFile(file("a.pdf", "application/pdf"));
    } catch (error) {
      expect(error).toBeInstanceOf(UploadValidationError);
      expect((error as Error).name).toBe("UploadValidationError");
    }
  });
});

describe("validateDocumentFile", () => {
  const TYPE = "Choose a PDF, text, CSV, Word, Excel, PowerPoint, RTF, or OpenDocument file.";
  it.each([
    ["notes.PDF", file("notes.PDF", "application/pdf"), null],
    ["report.pdf.exe typed as a PDF", file("report.pdf.exe", "application/pdf"), TYPE],
    ["manual.pdf as octet-stream", file("manual.pdf", "application/octet-stream"), null],
    ["manual.pdf without a type", file("manual.pdf", ""), null],
    ["a spreadsheet", file("a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"), null],
    ["a PDF named as an image type", file("a.pdf", "image/png"), TYPE],
    ["a name without a dot", file("pdf", ""), null],
    ["exactly 5 MiB", file("a.txt", "text/plain", 5_242_880), null],
    ["one byte over 5 MiB", file("a.txt", "text/plain", 5_242_881), "Choose a document smaller than 5 MiB."],
  ])("%s", (_, input, message) => {
    const run = () => validateDocumentFile(input);
    if (message === null) expect(run).not.toThrow();
    else expect(run).toThrow(message);
  });
});

describe("isHeicFile", () => {
  it.each([
    [file("a.jpg", "image/heic"), true],
    [file("a.jpg", "IMAGE/HEIF"), true],
    [file("IMG.HEIC", ""), true],
    [file("img.heif", "application/octet-stream"), true],
    [file("heic", ""), true],
    [file("a.jpg", "image/jpeg"), false],
  ])("%o gives %s", (input, expected) => expect(isHeicFile(input)).toBe(expected));
});
