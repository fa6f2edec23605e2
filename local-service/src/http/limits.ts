// What one client may ask of the service: body sizes per route, how long a request may take to
// arrive, how many connections stay open, how many large bodies are read at once. Generous for what
// the screens send (uploads of 20 MiB images travel as base64 JSON, about 27 MiB), small where a
// route takes a few fields.

export const KiB = 1024;
export const MiB = 1024 * KiB;

/** The body cap of a route that is not in BODY_LIMITS. */
export const DEFAULT_BODY_LIMIT = 1 * MiB;

/** Routes whose body cap differs from the default, by method and pattern as the route table writes them. */
export const BODY_LIMITS: Readonly<Record<string, number>> = {
  "POST /start": 8 * KiB,
  "POST /api/v1/auth/exchange": 4 * KiB,
  "POST /api/v1/passkeys/register/complete": 128 * KiB,
  "POST /api/v1/databases/{db}/uploads": 32 * MiB,
  "POST /api/v1/databases/{db}/document_uploads": 32 * MiB,
  "POST /__control/next": 256 * KiB,
  "POST /__control/reset": 1 * KiB,
  "POST /__control/sign-in": 8 * KiB,
  "POST /__control/clock": 1 * KiB,
  // At most 50 filters with short values.
  "POST /api/v1/databases/{db}/items/search": 256 * KiB,
  "POST /api/v1/databases/{db}/item_filters": 256 * KiB,
  "PATCH /api/v1/item_filters/{id}": 256 * KiB,
};

export function bodyLimitOf(route: { method: string; pattern: string; bodyLimit?: number | undefined }): number {
  return route.bodyLimit ?? BODY_LIMITS[`${route.method} ${route.pattern}`] ?? DEFAULT_BODY_LIMIT;
}

export interface Limits {
  headersTimeoutMs: number;
  requestTimeoutMs: number;
  timeoutCheckMs: number;
  keepAliveTimeoutMs: number;
  maxConnections: number;
  largeBodyBytes: number;
  concurrentLargeBodies: number;
  maxSearchTextLength: number;
  maxSearchWords: number;
  defaultTextLength: number;
}

export const LIMITS: Readonly<Limits> = {
  /**
   * A request may keep us waiting on its headers this long, and on all of it this long (see
   * http/deadlines.ts: only time waiting on the client's bytes counts, not time it waits behind
   * our own work)...
   */
  headersTimeoutMs: 10_000,
  requestTimeoutMs: 30_000,
  /** ...checked this often. */
  timeoutCheckMs: 1_000,
  /**
   * An idle keep-alive connection is closed after this, while clients are told to reuse it for a
   * third of it, so a client never sends a request on a connection the service is closing.
   */
  keepAliveTimeoutMs: 15_000,
  /** Open connections; one more closes the one that has waited longest without being answered. */
  maxConnections: 256,
  /** Bodies above this size take one of the few slots for large bodies while they are read and handled. */
  largeBodyBytes: 1 * MiB,
  concurrentLargeBodies: 3,
  /** Search texts: characters and distinct words. */
  maxSearchTextLength: 500,
  maxSearchWords: 20,
  /** A free-text member without a cap of its own. */
  defaultTextLength: 1_000,
};
