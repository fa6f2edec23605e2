// Sessions: desktop bearer tokens and website cookies. Tokens are random, handed out once, and kept
// only as their SHA-256, so the snapshot never holds a usable credential.
import { createHash, randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import { invalidAccessToken } from "../http/errors.ts";
import type { Service } from "../service-state.ts";
import type { SessionRecord, UserRecord } from "../store/records.ts";

export const SESSION_COOKIE = "trovena_session";
const COOKIE_MAX_AGE_SECONDS = 30 * 24 * 60 * 60;

export interface Viewer {
  user: UserRecord;
  session: SessionRecord;
}

export function randomToken(bytes = 32): string {
  return randomBytes(bytes).toString("base64url");
}

export function sha256Hex(text: string): string {
  return createHash("sha256").update(text, "utf8").digest("hex");
}

/** Starts a session for the user and answers its token (the only time the token exists in the clear). */
export function createSession(service: Service, userId: number, kind: SessionRecord["kind"]): string {
  const token = randomToken();
  service.store.sessions.insert({
    id: service.store.nextId(),
    user_id: userId,
    kind,
    token_sha256: sha256Hex(token),
    created_at: service.nowSeconds(),
  });
  return token;
}

export function revokeSession(service: Service, session: SessionRecord): void {
  service.store.sessions.delete(session.id);
}

function findSession(service: Service, kind: SessionRecord["kind"], token: string): Viewer | null {
  const digest = sha256Hex(token);
  const session = service.store.sessions.find({ kind, token_sha256: digest });
  if (!session) return null;
  const user = service.store.users.get(session.user_id);
  return user ? { user, session } : null;
}

export function readCookie(req: IncomingMessage, name: string): string | null {
  const header = req.headers.cookie;
  if (!header) return null;
  for (const part of header.split(";")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    if (part.slice(0, eq).trim() === name) return part.slice(eq + 1).trim();
  }
  return null;
}

/**
 * The signed-in viewer of a request, or null. A bearer token wins over a cookie; a bearer token that
 * names no session is refused outright (401 invalid_access_token), so the desktop host forgets it.
 * A cookie counts only for requests from the website's origins (or without an Origin header, as
 * same-origin GETs come): another site's page cannot act with the user's cookie.
 */
export function authenticate(service: Service, req: IncomingMessage): Viewer | null {
  const authorization = req.headers.authorization;
  if (authorization !== undefined) {
    const match = /^Bearer +([^ ]+) *$/i.exec(authorization);
    const viewer = match ? findSession(service, "bearer", match[1] as string) : null;
    if (!viewer) throw invalidAccessToken();
    return viewer;
  }
  const cookie = readCookie(req, SESSION_COOKIE);
  if (cookie === null || cookie === "") return null;
  const origin = req.headers.origin;
  if (origin !== undefined && !service.isWebsiteOrigin(origin) && origin !== service.origin) return null;
  return findSession(service, "cookie", cookie);
}

function secureAttribute(service: Service): string {
  return service.origin.startsWith("https:") ? "; Secure" : "";
}

export function sessionCookie(service: Service, token: string): string {
  return `${SESSION_COOKIE}=${token}; Path=/; HttpOnly; SameSite=Lax; Max-Age=${COOKIE_MAX_AGE_SECONDS}${secureAttribute(service)}`;
}

export function clearedSessionCookie(service: Service): string {
  return `${SESSION_COOKIE}=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0${secureAttribute(service)}`;
}
