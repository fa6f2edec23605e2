// The dashboard's texts that depend on the clock and the user's locale. Each takes `now` so that
// tests pin the clock.
import type { StatsBucket, Tag } from "@/api/records";

const DAY_S = 86_400;
const DAY_MS = DAY_S * 1000;

/** "just now", "5m ago", … "2y ago" for a `created_at` in Unix seconds. */
export function formatItemAge(createdAt: number, now: Date = new Date()): string {
  const n = Math.max(0, now.getTime() / 1000 - createdAt);
  if (n < 60) return "just now";
  if (n < 3600) return `${Math.floor(n / 60)}m ago`;
  if (n < DAY_S) return `${Math.floor(n / 3600)}h ago`;
  if (n < 30 * DAY_S) return `${Math.floor(n / DAY_S)}d ago`;
  if (n < 365 * DAY_S) return `${Math.floor(n / (30 * DAY_S))}mo ago`;
  return `${Math.floor(n / (365 * DAY_S))}y ago`;
}

/** Local midnight of a strict YYYY-MM-DD that names a real date; null otherwise. */
function localMidnight(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? date : null;
}

function today(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

/** Whole days between two local midnights; rounding absorbs daylight-saving shifts. */
function daysBetween(from: Date, to: Date): number {
  return Math.round((to.getTime() - from.getTime()) / DAY_MS);
}

export function loanAgeText(loanedOn: string, now: Date = new Date()): string {
  const date = localMidnight(loanedOn);
  if (!date) return `on ${loanedOn}`;
  const d = Math.max(0, daysBetween(date, today(now)));
  if (d === 0) return "today";
  if (d === 1) return "yesterday";
  if (d < 30) return `${d} days ago`;
  if (d < 365) {
    const m = Math.round(d / 30);
    return m === 1 ? "1 month ago" : `${m} months ago`;
  }
  const y = Math.round(d / 365);
  return y === 1 ? "1 year ago" : `${y} years ago`;
}

export type WarrantyTone = "warning" | "destructive";

/**
 * The expiry line of a warranty card. The sign of the day distance picks the wording, so a date on
 * the other side of today than its card expects (the service's window and the user's calendar can
 * disagree near midnight) still reads true; the card's tone decides only for today.
 */
export function warrantyExpiryText(expiresOn: string | null, tone: WarrantyTone, now: Date = new Date(), locale?: string): string {
  if (!expiresOn) return "Warranty cover details";
  const date = localMidnight(expiresOn);
  const f = date ? new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric" }).format(date) : expiresOn;
  if (!date) return tone === "warning" ? `Expires ${f}` : `Expired ${f}`;
  const signed = daysBetween(today(now), date);
  const d = Math.abs(signed);
  if (d === 0) return tone === "warning" ? "Expires today" : "Expired today";
  if (signed > 0) return d === 1 ? `Expires tomorrow (${f})` : `Expires in ${d} days (${f})`;
  return d === 1 ? `Expired yesterday (${f})` : `Expired ${d} days ago (${f})`;
}

export interface Segment {
  label: string;
  value: number;
  /** A CSS colour. */
  color: string;
}

const CHART_COLOURS = [1, 2, 3, 4, 5].map((n) => `var(--color-chart-${n})`);
const MAX_SEGMENTS = 5;

/** The donut's segments of one breakdown: buckets without the attribute and empty ones left out. */
export function breakdownSegments(buckets: StatsBucket[]): Segment[] {
  const kept = buckets.filter((b) => b.count > 0 && String(b.id) !== "none" && String(b.id) !== "uncategorised");
  if (kept.length <= MAX_SEGMENTS) return kept.map((b, i) => ({ label: b.name, value: b.count, color: CHART_COLOURS[i]! }));
  const rest = kept.slice(MAX_SEGMENTS - 1);
  return [
    ...kept.slice(0, MAX_SEGMENTS - 1).map((b, i) => ({ label: b.name, value: b.count, color: CHART_COLOURS[i]! })),
    { label: `Other (${rest.length})`, value: rest.reduce((sum, b) => sum + b.count, 0), color: "var(--color-border)" },
  ];
}

export const DONUT_SIZE = 144;
export const DONUT_RING = 22;

export interface Arc {
  /** The circle's stroke-dasharray: the segment's length, then a gap of the whole circumference. */
  dashArray: string;
  dashOffset: number;
  length: number;
}

/** Arcs that start at twelve o'clock (with the −90° turn) and follow clockwise without gaps. */
export function donutArcs(values: number[], size = DONUT_SIZE, ring = DONUT_RING): { radius: number; circumference: number; arcs: Arc[] } {
  const radius = (size - ring) / 2;
  const circumference = 2 * Math.PI * radius;
  const sum = values.reduce((a, b) => a + b, 0);
  let before = 0;
  const arcs = values.map((value) => {
    const length = sum > 0 ? (value / sum) * circumference : 0;
    const arc = { dashArray: `${length} ${circumference}`, dashOffset: -before, length };
    before += length;
    return arc;
  });
  return { radius, circumference, arcs };
}

export const MAX_TAGS = 30;

export interface TagChip {
  tag: Tag & { items_count: number };
  /** Tailwind classes of the chip's text. */
  sizeClass: string;
}

// A collator is costly to make (the first one loads the locale's collation data), so one is kept per locale.
const collators = new Map<string, Intl.Collator>();
function collatorFor(locale: string | undefined): Intl.Collator {
  const key = locale ?? "";
  let collator = collators.get(key);
  if (!collator) {
    collator = new Intl.Collator(locale);
    collators.set(key, collator);
  }
  return collator;
}

/** The tags in use, most used first (ties by name), with the text size of their share of the top count. */
export function tagChipSize(tags: Tag[], locale?: string): TagChip[] {
  const collator = collatorFor(locale);
  const used = tags
    .filter((t): t is Tag & { items_count: number } => (t.items_count ?? 0) > 0)
    .sort((a, b) => b.items_count - a.items_count || collator.compare(a.name, b.name))
    .slice(0, MAX_TAGS);
  const max = used[0]?.items_count ?? 1;
  return used.map((tag) => {
    const ratio = tag.items_count / max;
    const sizeClass =
      ratio >= 0.85
        ? "text-base font-semibold"
        : ratio >= 0.6
          ? "text-sm font-medium"
          : ratio >= 0.35
            ? "text-sm"
            : ratio >= 0.15
              ? "text-xs"
              : "text-xs text-muted-foreground";
    return { tag, sizeClass };
  });
}

export function plural(n: number, one: string, many: string): string {
  return n === 1 ? one : many;
}
