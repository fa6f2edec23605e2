import type { WarrantyStatus } from "@/api/records";

const dateFormat = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" });

/** A YYYY-MM-DD date in the user's locale; text that is not such a date comes back unchanged. */
export function formatCalendarDate(text: string | null | undefined): string | null {
  if (!text) return null;
  const [year, month, day] = text.split("-").map((part) => Number(part));
  if (!year || !month || !day) return text;
  return dateFormat.format(new Date(year, month - 1, day));
}

/** A date, or the raw text when it does not read as one. */
export function dateText(text: string): string {
  return formatCalendarDate(text) ?? text;
}

/** An instant in Unix seconds, as a local date. */
export function formatTimestamp(seconds: number): string {
  return dateFormat.format(new Date(seconds * 1000));
}

export function formatFileSize(bytes: number): string {
  if (bytes < 1_048_576) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** purchase_price → Purchase Price. */
export function humanizeKey(key: string): string {
  return key.replace(/[_-]+/g, " ").replace(/(^|\s)(\S)/g, (_, space: string, first: string) => space + first.toUpperCase());
}

export interface WarrantyBadgeInfo {
  label: string;
  tone: "success" | "warning" | "destructive";
}

export function warrantyBadge(status: WarrantyStatus | string, expiresOn: string | null): WarrantyBadgeInfo | null {
  const date = formatCalendarDate(expiresOn) ?? expiresOn ?? "";
  if (date === "") return null;
  switch (status) {
    case "active":
      return { label: `Covered until ${date}`, tone: "success" };
    case "expiring_soon":
      return { label: `Expires ${date}`, tone: "warning" };
    case "recently_expired":
    case "expired":
      return { label: `Expired ${date}`, tone: "destructive" };
    default:
      return null;
  }
}

/** The local date as YYYY-MM-DD. */
export function todayIsoDate(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
