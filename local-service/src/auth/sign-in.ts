// Browser sign-in with PKCE (RFC 7636, S256 only): the request that the /start page receives, where
// it may send the browser back to, and how a verifier is checked against the challenge.
import { createHash, timingSafeEqual } from "node:crypto";
import type { Service } from "../service-state.ts";
import type { ClientId } from "./sign-in-codes.ts";

export type { ClientId };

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
