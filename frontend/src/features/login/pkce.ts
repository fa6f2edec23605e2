// The website sign-in's PKCE values and where they wait, in the tab's session storage, for the
// return to /auth/callback.

export const PKCE_STORAGE = {
  VERIFIER: "trovena.auth.pkce_verifier",
  STATE: "trovena.auth.pkce_state",
  RETURN_PATH: "trovena.auth.return_path",
} as const;

/** Standard base64 with "+" as "-", "/" as "_" and no trailing "=". */
export function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function randomBase64Url(byteCount: number): string {
  return base64Url(crypto.getRandomValues(new Uint8Array(byteCount)));
}

/** 32 random bytes: 43 characters. */
export const makeVerifier = (): string => randomBase64Url(32);
/** 16 random bytes: 22 characters. */
export const makeState = (): string => randomBase64Url(16);

/** The S256 challenge of a verifier: base64url of the SHA-256 of its UTF-8 bytes. */
export async function challengeOf(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

/** Session storage, or null where it is missing or refused. */
export function sessionStorageOrNull(): Storage | null {
  try {
    return window.sessionStorage ?? null;
  } catch {
    return null;
  }
}
