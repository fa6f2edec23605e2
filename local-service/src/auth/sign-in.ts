// Browser sign-in with PKCE (RFC 7636, S256 only): the request that the /start page receives, where
// it may send the browser back to, and the single-use codes bound to the request's challenge.
import { createHash, timingSafeEqual } from "node:crypto";
import type { Service } from "../service.ts";
import { randomToken } from "./sessions.ts";

export type ClientId = "web" | "desktop";

export interface SignInRequest {
  client_id: ClientId;
  return_to: string;
  state: string;
  code_challenge: string;
  code_challenge_method: "S256";
}

const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;
const VERIFIER = /^[A-Za-z0-9._~-]{43,128}$/;
const MAX_STATE_LENGTH = 512;

/**
 * Where a client may be sent back to: the desktop host only to its one-time loopback listener
 * (http://127.0.0.1:<port>/auth/callback/<nonce>), the website only to /auth/callback on one of
 * the configured website origins. Nothing else, so a code never leaves for a stranger's page.
 */
export function returnToAllowed(service: Service, clientId: ClientId, text: string): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (url.username || url.password || url.hash || text.includes("#")) return false;
  if (clientId === "desktop") {
    return (
      url.protocol === "http:" &&
      url.hostname === "127.0.0.1" &&
      url.port !== "" &&
      /^\/auth\/callback\/[A-Za-z0-9_-]+$/.test(url.pathname) &&
      url.search === ""
    );
  }
  return service.isWebsiteOrigin(url.origin) && url.pathname === "/auth/callback" && url.search === "";
}

/** Reads the five query keys of a sign-in; every problem is one sentence. */
export function readSignInRequest(service: Service, params: URLSearchParams): { request: SignInRequest } | { errors: string[] } {
  const errors: string[] = [];
  const clientId = params.get("client_id");
  if (clientId !== "web" && clientId !== "desktop") errors.push("client_id must be web or desktop.");
  const returnTo = params.get("return_to") ?? "";
  if (returnTo === "") errors.push("return_to is missing.");
  else if ((clientId === "web" || clientId === "desktop") && !returnToAllowed(service, clientId, returnTo)) {
    errors.push("return_to is not an address this service sends sign-ins back to.");
  }
  const state = params.get("state") ?? "";
  if (state === "") errors.push("state is missing.");
  else if (state.length > MAX_STATE_LENGTH) errors.push(`state is longer than ${MAX_STATE_LENGTH} characters.`);
  const challenge = params.get("code_challenge") ?? "";
  if (!CHALLENGE.test(challenge)) errors.push("code_challenge must be 43 base64url characters (an S256 challenge).");
  if (params.get("code_challenge_method") !== "S256") errors.push("code_challenge_method must be S256.");
  if (errors.length > 0) return { errors };
  return {
    request: {
      client_id: clientId as ClientId,
      return_to: returnTo,
      state,
      code_challenge: challenge,
      code_challenge_method: "S256",
    },
  };
}

export function s256(verifier: string): string {
  return createHash("sha256").update(verifier, "ascii").digest("base64url");
}

export function verifierMatches(verifier: string, challenge: string): boolean {
  if (!VERIFIER.test(verifier)) return false;
  const expected = Buffer.from(challenge, "ascii");
  const actual = Buffer.from(s256(verifier), "ascii");
  return expected.length === actual.length && timingSafeEqual(expected, actual);
}

export function returnAddress(returnTo: string, code: string, state: string): string {
  const url = new URL(returnTo);
  url.searchParams.append("code", code);
  url.searchParams.append("state", state);
  return url.href;
}

export interface Grant {
  client_id: ClientId;
  user_id: number;
  code_challenge: string;
  expires_at: number;
}

/** Codes waiting for their exchange, in memory only: a restart ends every sign-in in progress. */
export class SignInCodes {
  private readonly codes = new Map<string, Grant>();
  private readonly service: Service;

  constructor(service: Service) {
    this.service = service;
  }

  issue(grant: Omit<Grant, "expires_at">): string {
    const now = this.service.now();
    for (const [code, waiting] of this.codes) if (waiting.expires_at <= now) this.codes.delete(code);
    const code = randomToken();
    this.codes.set(code, { ...grant, expires_at: now + this.service.options.codeLifetimeSeconds * 1000 });
    return code;
  }

  /** Takes the code out whatever happens next: a code is good for one exchange attempt only. */
  consume(code: string): Grant | null {
    const grant = this.codes.get(code);
    if (!grant) return null;
    this.codes.delete(code);
    return grant.expires_at > this.service.now() ? grant : null;
  }

  clear(): void {
    this.codes.clear();
  }
}
