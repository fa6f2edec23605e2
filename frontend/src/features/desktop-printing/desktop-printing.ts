// The web UI's one client of the host's printing commands, and the rules that shape a printing
// configuration before it is compared or saved.
import { invokeShell } from "@/api/shell";

/** One CUPS destination of the machine. */
export interface SystemPrinter {
  system_name: string;
}

export interface DesktopPrinterConfig {
  external_id: string;
  name: string;
  system_name: string;
  supported_label_profile_ids?: string[];
  print_options?: string[];
  print_options_by_label_profile?: Record<string, string[]>;
  capabilities?: Record<string, unknown> | null;
}

export interface DesktopPrintingConfig {
  printers: DesktopPrinterConfig[];
  [key: string]: unknown;
}

export interface DesktopConfigView {
  backend_origin: string;
  printing: DesktopPrintingConfig;
}

export interface DesktopLabelPrintRequest {
  printer_external_id: string;
  label_profile_id: string;
  payload_base64: string;
  copies?: number;
}

export const EMPTY_PRINTING_CONFIG: DesktopPrintingConfig = { printers: [] };
export const MAX_PRINTER_EXTERNAL_ID = 100;
export const MAX_PRINTER_NAME = 100;

export function getDesktopPrintingConfig(): Promise<DesktopConfigView> {
  return invokeShell<DesktopConfigView>("get_desktop_printing_config");
}

export function saveDesktopPrintingConfig(printing: DesktopPrintingConfig): Promise<DesktopConfigView> {
  return invokeShell<DesktopConfigView>("save_desktop_printing_config", { printing: normalizePrintingConfig(printing) });
}

export function listSystemPrinters(): Promise<SystemPrinter[]> {
  return invokeShell<SystemPrinter[]>("list_system_printers");
}

/** A finite number rounded (halves up), at least 1; anything else 1. */
export function labelCopies(copies: unknown): number {
  if (typeof copies !== "number" || !Number.isFinite(copies)) return 1;
  return Math.max(1, Math.round(copies));
}

export async function printDesktopLabelPdf(request: DesktopLabelPrintRequest): Promise<null> {
  await invokeShell("print_desktop_label_pdf", { request: { ...request, copies: labelCopies(request.copies) } });
  return null;
}

// White space and line terminators, as String.prototype.trim removes them.
const trim = (text: string) => text.trim();

/**
 * The first `max` UTF-16 units, one fewer when the cut would split a surrogate pair: a lone
 * surrogate is not valid text and the host refuses it.
 */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  const last = text.charCodeAt(max - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? max - 1 : max);
}

function cleanOptions(options: readonly string[] | undefined): string[] {
  return (options ?? []).map(trim).filter((option) => option !== "");
}

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export function normalizePrinterConfig(printer: DesktopPrinterConfig): Required<DesktopPrinterConfig> {
  const ids = (printer.supported_label_profile_ids ?? []).map(trim).filter((id) => id !== "");
  const byProfile: Record<string, string[]> = {};
  for (const [profile, options] of Object.entries(printer.print_options_by_label_profile ?? {})) {
    const cleaned = cleanOptions(options);
    if (cleaned.length > 0) byProfile[profile] = cleaned;
  }
  return {
    external_id: trim(printer.external_id),
    name: cutText(trim(printer.name), MAX_PRINTER_NAME),
    system_name: trim(printer.system_name),
    supported_label_profile_ids: [...new Set(ids)].sort(byCodeUnits),
    print_options: cleanOptions(printer.print_options),
    print_options_by_label_profile: byProfile,
    capabilities: printer.capabilities ?? {},
  };
}

export function normalizePrintingConfig(config: DesktopPrintingConfig): DesktopPrintingConfig {
  return { ...config, printers: config.printers.map(normalizePrinterConfig) };
}

export function makePrinterExternalId(queue: string, usedIds: readonly string[] = []): string {
  const base =
    queue
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, "") || "printer";
  const fit = (reserve: number) =>
    base.slice(0, Math.max(1, MAX_PRINTER_EXTERNAL_ID - reserve)).replace(/-+$/, "") || "printer";
  const used = new Set(usedIds);
  let candidate = fit(0);
  for (let n = 2; used.has(candidate); n += 1) {
    const suffix = `-${n}`;
    candidate = fit(suffix.length) + suffix;
  }
  return candidate;
}

export function defaultPrinterName(queue: string): string {
  return cutText(queue.replaceAll("_", " ").trim(), MAX_PRINTER_NAME) || "Printer";
}

/** One option per line; a carriage return before a line feed belongs to the break. */
export function parseOptionLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map(trim)
    .filter((line) => line !== "");
}

export function formatOptionLines(lines?: readonly string[] | null): string {
  return (lines ?? []).join("\n");
}
