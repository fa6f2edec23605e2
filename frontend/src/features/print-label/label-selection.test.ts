import { describe, expect, it } from "vitest";
import type { LabelProfile } from "@/api/records";
import type { DesktopPrinterConfig } from "@/features/desktop-printing/desktop-printing";
import { nextSelection, printerLabelProfiles, usablePrinters } from "./label-selection";

const profile = (id: string): LabelProfile => ({ id, name: id, label_width_mm: 1, label_height_mm: 1 });
const PROFILES = [profile("p1"), profile("p2"), profile("p3")];
const printer = (external_id: string, ids: string[], system_name = "Q"): DesktopPrinterConfig => ({
  external_id,
  name: external_id.toUpperCase(),
  system_name,
  supported_label_profile_ids: ids,
});

describe("printers and sizes offered", () => {
  it.each([
    ["a blank queue is left out", [printer("a", ["p1"], "  "), printer("b", ["p1"])], ["b"]],
    ["no enabled size is left out", [printer("a", []), printer("b", ["p2"])], ["b"]],
    ["unknown ids still count as enabled", [printer("a", ["zz"])], ["a"]],
    ["configuration order is kept", [printer("b", ["p1"]), printer("a", ["p1"])], ["b", "a"]],
  ])("%s", (_what, printers, offered) => {
    expect(usablePrinters(printers).map((p) => p.external_id)).toEqual(offered);
  });

  it.each([
    ["the service's order, not the printer's", ["p3", "p1"], ["p1", "p3"]],
    ["ids the service does not list are ignored", ["zz", "p2"], ["p2"]],
    ["none known", ["zz"], []],
  ])("sizes: %s", (_what, ids, sizes) => {
    expect(printerLabelProfiles(PROFILES, printer("a", ids)).map((p) => p.id)).toEqual(sizes);
  });
  it("no printer, no sizes", () => expect(printerLabelProfiles(PROFILES, undefined)).toEqual([]));
});

describe("selection", () => {
  const printers = [printer("a", ["p2", "p3"]), printer("b", ["p1"])];
  it.each([
    ["desktop start: first printer, its first size", true, { printer: "", size: "" }, printers, { printer: "a", size: "p2" }],
    ["a valid choice is kept", true, { printer: "a", size: "p3" }, printers, { printer: "a", size: "p3" }],
    ["another printer without the size: its first size", true, { printer: "b", size: "p3" }, printers, { printer: "b", size: "p1" }],
    ["a printer gone: the first one", true, { printer: "gone", size: "p1" }, printers, { printer: "a", size: "p2" }],
    ["no printers clears both", true, { printer: "a", size: "p2" }, [], { printer: "", size: "" }],
    ["a printer with only unknown sizes: no size", true, { printer: "", size: "p1" }, [printer("x", ["zz"])], { printer: "x", size: "" }],
    ["website: no printer, the first size", false, { printer: "a", size: "" }, printers, { printer: "", size: "p1" }],
    ["website keeps a valid size", false, { printer: "", size: "p3" }, [], { printer: "", size: "p3" }],
  ])("%s", (_what, desktop, current, offered, expected) => {
    expect(nextSelection(current, desktop, offered, PROFILES)).toEqual(expected);
  });
});
