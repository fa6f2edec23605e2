// Edits of the printing draft, each returning a new configuration, and the unsaved-changes rule.
import type { LabelProfile } from "@/api/records";
import {
  defaultPrinterName,
  makePrinterExternalId,
  normalizePrintingConfig,
  parseOptionLines,
  type DesktopPrinterConfig,
  type DesktopPrintingConfig,
} from "./desktop-printing";

export const PREFERRED_LABEL_PROFILE_ID = "brother_ql_50mm_continuous_18mm";

// JSON text with the keys of every object sorted: the host answers its maps sorted by key, so a
// map's key order alone is no change.
function canonicalJson(value: unknown): string {
  return JSON.stringify(value, (_key, inner: unknown) =>
    inner !== null && typeof inner === "object" && !Array.isArray(inner)
      ? Object.fromEntries(Object.entries(inner).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : inner,
  );
}

/** Whether saving the draft would change the loaded settings; nothing is unsaved before they loaded. */
export function hasUnsavedChanges(loaded: DesktopPrintingConfig | undefined, draft: DesktopPrintingConfig): boolean {
  if (loaded === undefined) return false;
  return canonicalJson(normalizePrintingConfig(draft)) !== canonicalJson(normalizePrintingConfig(loaded));
}

export function preferredProfileIds(profiles: readonly LabelProfile[]): string[] {
  const preferred = profiles.find((profile) => profile.id === PREFERRED_LABEL_PROFILE_ID) ?? profiles[0];
  return preferred ? [preferred.id] : [];
}

export function addQueue(
  draft: DesktopPrintingConfig,
  queue: string,
  profiles: readonly LabelProfile[],
): DesktopPrintingConfig {
  const printer: DesktopPrinterConfig = {
    external_id: makePrinterExternalId(
      queue,
      draft.printers.map((p) => p.external_id),
    ),
    name: defaultPrinterName(queue),
    system_name: queue,
    supported_label_profile_ids: preferredProfileIds(profiles),
    print_options: [],
    print_options_by_label_profile: {},
    capabilities: {},
  };
  return { ...draft, printers: [...draft.printers, printer] };
}

export function updatePrinter(
  draft: DesktopPrintingConfig,
  index: number,
  change: (printer: DesktopPrinterConfig) => DesktopPrinterConfig,
): DesktopPrintingConfig {
  return { ...draft, printers: draft.printers.map((printer, i) => (i === index ? change(printer) : printer)) };
}

export function removePrinter(draft: DesktopPrintingConfig, index: number): DesktopPrintingConfig {
  return { ...draft, printers: draft.printers.filter((_printer, i) => i !== index) };
}

/** Checking appends the id (once); unchecking removes it; per-profile options stay either way. */
export function setProfileSupported(printer: DesktopPrinterConfig, id: string, on: boolean): DesktopPrinterConfig {
  const ids = printer.supported_label_profile_ids ?? [];
  if (on) return ids.includes(id) ? printer : { ...printer, supported_label_profile_ids: [...ids, id] };
  return { ...printer, supported_label_profile_ids: ids.filter((other) => other !== id) };
}

/** Stores the parsed lines of the text as the profile's options; no lines removes the entry. */
export function setProfileOptions(printer: DesktopPrinterConfig, id: string, text: string): DesktopPrinterConfig {
  const lines = parseOptionLines(text);
  const { [id]: _previous, ...rest } = printer.print_options_by_label_profile ?? {};
  return { ...printer, print_options_by_label_profile: lines.length > 0 ? { ...rest, [id]: lines } : rest };
}

export function clearProfileOptions(printer: DesktopPrinterConfig, id: string): DesktopPrinterConfig {
  const { [id]: _previous, ...rest } = printer.print_options_by_label_profile ?? {};
  return { ...printer, print_options_by_label_profile: rest };
}
