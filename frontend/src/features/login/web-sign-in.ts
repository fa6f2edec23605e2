import { getAuthOrigin } from "@/api/auth-origin";
import { leavePage } from "./leave-page";
import { challengeOf, makeState, makeVerifier, PKCE_STORAGE } from "./pkce";

/**
 * Starts the website sign-in: stores the PKCE verifier, the state and the return path for the
 * callback, and leaves for the service's sign-in page. The promise never settles once the page is
 * left; it rejects when the sign-in origin or the browser's crypto functions cannot be had.
 */
export async function startWebSignIn(returnPath = "/"): Promise<never> {
  const authOrigin = await getAuthOrigin();
  const verifier = makeVerifier();
  const challenge = await challengeOf(verifier);
  const state = makeState();

  window.sessionStorage.setItem(PKCE_STORAGE.VERIFIER, verifier);
  window.sessionStorage.setItem(PKCE_STORAGE.STATE, state);
  window.sessionStorage.setItem(PKCE_STORAGE.RETURN_PATH, returnPath);

  const url = new URL("/start", authOrigin);
  url.searchParams.set("client_id", "web");
  url.searchParams.set("return_to", `${window.location.origin}/auth/callback`);
  url.searchParams.set("state", state);
  url.searchParams.set("code_challenge", challenge);
  url.searchParams.set("code_challenge_method", "S256");
  leavePage(url.href);
  return new Promise<never>(() => {});
}
