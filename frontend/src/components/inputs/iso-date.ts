// Strict YYYY-MM-DD dates, read and written as local calendar dates.

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The local date the text names, or null unless it is exactly YYYY-MM-DD and a real date. */
export function parseIsoDate(text: string): Date | null {
  const match = ISO_DATE.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  // Years below 100 would otherwise be read as 19xx.
  date.setFullYear(year);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

const pad = (value: number, width: number) => String(value).padStart(width, "0");

export function formatIsoDate(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/** The first day of the month of `date`. */
export function startOfMonth(date: Date): Date {
  const first = new Date(date.getFullYear(), date.getMonth(), 1);
  first.setFullYear(date.getFullYear());
  return first;
}

export function addMonths(month: Date, count: number): Date {
  const next = new Date(month.getFullYear(), month.getMonth() + count, 1);
  if (month.getFullYear() < 100) next.setFullYear(month.getFullYear(), month.getMonth() + count, 1);
  return next;
}

export function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** The 42 days of a month's grid, from the Monday on or before its first day. */
export function calendarDays(month: Date): Date[] {
  const first = startOfMonth(month);
  const sinceMonday = (first.getDay() + 6) % 7;
  return Array.from({ length: 42 }, (_, index) => {
    const day = new Date(first);
    day.setDate(first.getDate() - sinceMonday + index);
    return day;
  });
}
