import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import {
  cutText,
  defaultPrinterName,
  formatOptionLines,
  makePrinterExternalId,
  normalizePrinterConfig,
  normalizePrintingConfig,
  parseOptionLines,
  printDesktopLabelPdf,
  saveDesktopPrintingConfig,
} from "./desktop-printing";

const a = (n: number) => "a".repeat(n);

describe("makePrinterExternalId", () => {
  it.each([
    ["Brother_QL-800", [], "brother-ql-800"],
    ["Brother_QL-800", ["brother-ql-800"], "brother-ql-800-2"],
    ["brother ql 800", ["brother-ql-800", "brother-ql-800-2"], "brother-ql-800-3"],
    [a(120), [], a(100)],
    [a(120), [a(100)], `${a(98)}-2`],
    // The cut ends on "-": it is dropped before the suffix goes on.
    [`${a(99)}-bbb`, [], a(99)],
    [`${a(97)}-bbbbb`, [], `${a(97)}-bb`],
    [`${a(97)}-bbbbb`, [`${a(97)}-bb`], `${a(97)}-2`],
    ["___", [], "printer"],
    ["ÄÖ", [], "printer"],
    ["ÄÖ", ["printer"], "printer-2"],
    ["  Label  Printer!!", [], "label-printer"],
  ])("%j with %j used gives %j", (queue, used, expected) => {
    const id = makePrinterExternalId(queue, used);
    expect(id).toBe(expected);
    expect(id.length).toBeLessThanOrEqual(100);
  });
});

describe("defaultPrinterName", () => {
  it.each([
    ["Brother_QL-800", "Brother QL-800"],
    ["___", "Printer"],
    ["  _Office_ ", "Office"],
    [`${"x".repeat(99)}😀tail`, "x".repeat(99)],
    ["b".repeat(150), "b".repeat(100)],
  ])("%j gives %j", (queue, expected) => {
    expect(defaultPrinterName(queue)).toBe(expected);
  });
});

describe("cutText", () => {
  it.each([
    ["short", 100, "short"],
    [`${a(99)}😀`, 100, `${a(99)}`],
    [`${a(98)}😀`, 100, `${a(98)}😀`],
    [`${a(98)}😀z`, 100, `${a(98)}😀`],
  ])("%j cut to %i units is %j", (text, max, expected) => {
    expect(cutText(text, max)).toBe(expected);
  });
});

describe("option lines", () => {
  it.each([
    ["a\r\n\r\n  b  \n", ["a", "b"]],
    ["a\rb", ["a\rb"]],
    ["", []],
    ["  \n\t\n", []],
    ["media=Custom.62x29mm\nfit-to-page", ["media=Custom.62x29mm", "fit-to-page"]],
  ])("parseOptionLines(%j) is %j", (text, lines) => {
    expect(parseOptionLines(text)).toEqual(lines);
  });

  it.each([
    [undefined, ""],
    [[], ""],
    [["a", "b"], "a\nb"],
  ])("formatOptionLines(%j) is %j", (lines, text) => {
    expect(formatOptionLines(lines)).toBe(text);
  });
});

describe("normalizePrinterConfig", () => {
  it("builds the seven keys in order, trimming, deduplicating and sorting by UTF-16 units", () => {
    const printer = normalizePrinterConfig({
      capabilities: null,
      system_name: " Brother_QL-800 ",
      name: `  ${"n".repeat(99)}😀 `,
      external_id: " brother ",
      supported_label_profile_ids: ["b", " a ", "", "B", "a", "\uffff", "😀", "  "],
      print_options_by_label_profile: { z: [" x ", ""], a: ["  "], m: ["y"] },
    });
    expect(Object.keys(printer)).toEqual([
      "external_id",
      "name",
      "system_name",
      "supported_label_profile_ids",
      "print_options",
      "print_options_by_label_profile",
      "capabilities",
    ]);
    expect(printer).toEqual({
      external_id: "brother",
      name: "n".repeat(99),
      system_name: "Brother_QL-800",
      // "😀" is a surrogate pair (0xD83D…), below U+FFFF in code units.
      supported_label_profile_ids: ["B", "a", "b", "😀", "\uffff"],
      print_options: [],
      print_options_by_label_profile: { z: ["x"], m: ["y"] },
      capabilities: {},
    });
    expect(Object.keys(printer.print_options_by_label_profile)).toEqual(["z", "m"]);
  });

  it("keeps option order and duplicates, and the configuration's other keys", () => {
    const config = normalizePrintingConfig({
      extra: 1,
      printers: [{ external_id: "p", name: "P", system_name: "Q", print_options: [" b", "a", "b ", ""] }],
    });
    expect(config.extra).toBe(1);
    expect(config.printers[0]!.print_options).toEqual(["b", "a", "b"]);
  });
});

describe("host commands", () => {
  afterEach(removeFakeShell);

  it.each([
    [2.5, 3],
    [2.4, 2],
    [0, 1],
    [-4, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    [undefined, 1],
  ])("printing with copies %s sends %i", async (copies, sent) => {
    const shell = installFakeShell({ print_desktop_label_pdf: () => null });
    const request = { printer_external_id: "p", label_profile_id: "l", payload_base64: "JVBERi0=" };
    await expect(printDesktopLabelPdf(copies === undefined ? request : { ...request, copies })).resolves.toBeNull();
    expect(shell.calls).toEqual([{ command: "print_desktop_label_pdf", args: { request: { ...request, copies: sent } } }]);
  });

  it("saves the normalised configuration and rejects with the host's string", async () => {
    const shell = installFakeShell({
      save_desktop_printing_config: () => {
        throw "write config: Permission denied";
      },
    });
    await expect(
      saveDesktopPrintingConfig({ printers: [{ external_id: " p ", name: "P", system_name: "Q" }] }),
    ).rejects.toBe("write config: Permission denied");
    expect(shell.calls[0]!.args).toEqual({
      printing: {
        printers: [
          {
            external_id: "p",
            name: "P",
            system_name: "Q",
            supported_label_profile_ids: [],
            print_options: [],
            print_options_by_label_profile: {},
            capabilities: {},
          },
        ],
      },
    });
  });
});
