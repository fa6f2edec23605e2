import { describe, expect, it } from "vitest";
import type { LabelProfile } from "@/api/records";
import type { DesktopPrinterConfig, DesktopPrintingConfig } from "./desktop-printing";
import { addQueue, hasUnsavedChanges, setProfileOptions, setProfileSupported } from "./printing-draft";

const printer: DesktopPrinterConfig = {
  external_id: "brother-ql-800",
  name: "Brother QL-800",
  system_name: "Brother_QL-800",
  supported_label_profile_ids: ["a", "b"],
  print_options: [],
  print_options_by_label_profile: { a: ["x=1"], b: ["y=2"] },
  capabilities: {},
};
const loaded: DesktopPrintingConfig = { printers: [printer] };
const edit = (change: (p: DesktopPrinterConfig) => DesktopPrinterConfig): DesktopPrintingConfig => ({
  printers: [change(printer)],
});
const profile = (id: string): LabelProfile => ({ id, name: id, label_width_mm: 50, label_height_mm: 18 });

describe("unsaved changes", () => {
  it.each<[string, DesktopPrintingConfig | undefined, DesktopPrintingConfig, boolean]>([
    ["nothing loaded yet", undefined, edit((p) => ({ ...p, name: "Other" })), false],
    ["the loaded settings", loaded, loaded, false],
    ["blanks around the name", loaded, edit((p) => ({ ...p, name: "  Brother QL-800 " })), false],
    ["blanks around the queue", loaded, edit((p) => ({ ...p, system_name: "Brother_QL-800\t" })), false],
    ["uncheck and check again", loaded, edit((p) => setProfileSupported(setProfileSupported(p, "a", false), "a", true)), false],
    ["options map in another key order", loaded, edit((p) => ({ ...p, print_options_by_label_profile: { b: ["y=2"], a: ["x=1"] } })), false],
    ["a blank line typed in the options", loaded, edit((p) => setProfileOptions(p, "a", "x=1\n\n")), false],
    ["absent lists against empty ones", { printers: [{ ...printer, print_options: [] }] }, edit(({ print_options: _, ...p }) => p), false],
    ["a renamed printer", loaded, edit((p) => ({ ...p, name: "Desk" })), true],
    ["one more option", loaded, edit((p) => setProfileOptions(p, "a", "x=1\nz=3")), true],
    ["an emptied options text", loaded, edit((p) => setProfileOptions(p, "a", "  ")), true],
    ["a removed printer", loaded, { printers: [] }, true],
  ])("%s: %s", (_what, before, draft, expected) => {
    expect(hasUnsavedChanges(before?.printers ? before : undefined, draft)).toBe(expected);
  });
});

describe("adding a queue", () => {
  it.each([
    ["prefers the 50 mm continuous profile", [profile("x"), profile("brother_ql_50mm_continuous_18mm")], ["brother_ql_50mm_continuous_18mm"]],
    ["else the service's first", [profile("x"), profile("y")], ["x"]],
    ["else none", [], []],
  ])("%s", (_what, profiles, ids) => {
    const draft = addQueue(loaded, "Brother_QL-800", profiles);
    expect(draft.printers[1]).toEqual({
      external_id: "brother-ql-800-2",
      name: "Brother QL-800",
      system_name: "Brother_QL-800",
      supported_label_profile_ids: ids,
      print_options: [],
      print_options_by_label_profile: {},
      capabilities: {},
    });
  });

  it("unchecking keeps the profile's options; emptying the text removes them", () => {
    const unchecked = setProfileSupported(printer, "a", false);
    expect(unchecked.supported_label_profile_ids).toEqual(["b"]);
    expect(unchecked.print_options_by_label_profile).toEqual({ a: ["x=1"], b: ["y=2"] });
    expect(setProfileOptions(printer, "a", "\n").print_options_by_label_profile).toEqual({ b: ["y=2"] });
  });
});
