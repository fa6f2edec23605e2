// Which printers and label sizes the print dialog offers, and which it selects.
import type { LabelProfile } from "@/api/records";
import type { DesktopPrinterConfig } from "@/features/desktop-printing/desktop-printing";

/** Printers that can print: a queue that is not blank and at least one enabled size. */
export function usablePrinters(printers: readonly DesktopPrinterConfig[] | undefined): DesktopPrinterConfig[] {
  return (printers ?? []).filter(
    (printer) => printer.system_name.trim() !== "" && (printer.supported_label_profile_ids ?? []).length > 0,
  );
}

/** The service's profiles, in its order, that the printer is enabled for. */
export function printerLabelProfiles(
  profiles: readonly LabelProfile[],
  printer: DesktopPrinterConfig | undefined | null,
): LabelProfile[] {
  if (!printer) return [];
  const enabled = new Set(printer.supported_label_profile_ids ?? []);
  return profiles.filter((profile) => enabled.has(profile.id));
}

export interface LabelSelection {
  printer: string;
  size: string;
}

/** The selection after the runtime, the printers, the profiles or a choice changed. */
export function nextSelection(
  current: LabelSelection,
  desktop: boolean,
  printers: readonly DesktopPrinterConfig[],
  profiles: readonly LabelProfile[],
): LabelSelection {
  if (!desktop) {
    const keep = profiles.length === 0 || profiles.some((profile) => profile.id === current.size);
    return { printer: "", size: keep ? current.size : profiles[0]!.id };
  }
  const printer = printers.find((p) => p.external_id === current.printer) ?? printers[0];
  if (!printer) return { printer: "", size: "" };
  const sizes = printerLabelProfiles(profiles, printer);
  const size =
    sizes.length === 0 ? "" : sizes.some((profile) => profile.id === current.size) ? current.size : sizes[0]!.id;
  return { printer: printer.external_id, size };
}
