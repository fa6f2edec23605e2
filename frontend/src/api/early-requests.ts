// Answers to the requests the entry document starts before the scripts have loaded (index.html),
// keyed by method, URL (in the desktop app, path) and body. Each is handed out once, to the first
// request that matches; later ones go to the network (or the host) as usual. Those the first screen
// has not taken are dropped once it is decided, so that a later visit to the same screen never gets
// an answer from the page's start.
import { plainRejection } from "@/desktop/bridge";
import type { DesktopApiResponse } from "./desktop-transport";

declare global {
  interface Window {
    __TROVENA_EARLY__?: Record<string, Promise<Response>>;
    /** In the desktop app: the host's answers to the same requests, keyed by method, path and body. */
    __TROVENA_EARLY_DESKTOP__?: Record<string, Promise<DesktopApiResponse>>;
    /** The database the entry document asked the dashboard's requests for, once it has decided; null for none. */
    __TROVENA_EARLY_DASHBOARD__?: Promise<number | null>;
  }
}

/** The key of a request in the entry document's answers (index.html builds the same). */
export function earlyRequestKey(method: string, url: string, body?: string): string {
  return body === undefined ? `${method} ${url}` : `${method} ${url} ${body}`;
}

/** Takes the answer under `key` out of `early`, so that it serves one request only. */
function takeOnce<T>(early: Record<string, Promise<T>> | undefined, key: string): Promise<T> | null {
  if (early === undefined || !Object.hasOwn(early, key)) return null;
  const answer = early[key]!;
  delete early[key];
  return answer;
}

const entryWindow = (): Window | undefined => (typeof window !== "undefined" ? window : undefined);

/** The entry document's answer for this request, taken so that it serves one request only. */
export function takeEarlyResponse(method: string, url: string, body?: string): Promise<Response> | null {
  return takeOnce(entryWindow()?.__TROVENA_EARLY__, earlyRequestKey(method, url, body));
}

/**
 * The host's answer to the request the entry document sent through the bridge, taken so that it
 * serves one request only. Rejects as the bridge's own call would, with the host's plain string.
 */
export function takeEarlyDesktopAnswer(method: string, path: string, body?: string): Promise<DesktopApiResponse> | null {
  const answer = takeOnce(entryWindow()?.__TROVENA_EARLY_DESKTOP__, earlyRequestKey(method, path, body));
  return answer?.catch((reason: unknown) => {
    throw plainRejection(reason);
  }) ?? null;
}

/** The database whose dashboard requests the entry document sent; null when it sent none. */
export function earlyDashboard(): Promise<number | null> {
  const decided = typeof window !== "undefined" ? window.__TROVENA_EARLY_DASHBOARD__ : undefined;
  return decided ? decided.catch(() => null) : Promise.resolve(null);
}

/** Drops the answers no request has taken. */
export function dropEarlyResponses(): void {
  if (typeof window === "undefined") return;
  delete window.__TROVENA_EARLY__;
  delete window.__TROVENA_EARLY_DESKTOP__;
}
