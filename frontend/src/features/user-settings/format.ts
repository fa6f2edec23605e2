const DATE_TIME = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

/** A Unix time in the user's locale, medium date and short time. */
export function formatTimestamp(seconds: number): string {
  return DATE_TIME.format(new Date(seconds * 1000));
}
