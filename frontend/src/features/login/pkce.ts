// The website sign-in's PKCE values and where they wait, in the tab's session storage, for the
// return to /auth/callback.
import { base64UrlEncode } from "@/lib/base64url";

export const PKCE_STORAGE = {
  VERIFIER: "trovena.auth.pkce_verifier",
  STATE: "trovena.auth.pkce_state",
  RETURN_PATH: "trovena.auth.return_path",
} as const;

export function randomBase64Url(byteCount: number): string {
  return base64UrlEncode(crypto.getRandomValues(new Uint8Array(byteCount)));
}

/** 32 random bytes: 43 characters. */
export const makeVerifier = (): string => randomBase64Url(32);
/** 16 random bytes: 22 characters. */
export const makeState = (): string => randomBase64Url(16);

/** The S256 challenge of a verifier: base64url of the SHA-256 of its UTF-8 bytes. */
export async function challengeOf(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64UrlEncode(new Uint8Array(digest));
}

/** Session storage, or null where it is missing or refused. */
export function sessionStorageOrNull(): Storage | null {
  try {
    return window.sessionStorage ?? null;
  } catch {
    return null;
  }
}
