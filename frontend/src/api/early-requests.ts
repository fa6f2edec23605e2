// Answers to the GET requests the entry document starts before the scripts have loaded (index.html),
// keyed by URL. Each is handed out once, to the first request for the same URL; later ones go to the
// network as usual.
declare global {
  interface Window {
    __TROVENA_EARLY__?: Record<string, Promise<Response>>;
  }
}

function earlyRequests(): Record<string, Promise<Response>> | null {
  return typeof window !== "undefined" && window.__TROVENA_EARLY__ ? window.__TROVENA_EARLY__ : null;
}

/** The entry document's answer for this URL, taken so that it serves one request only. */
export function takeEarlyResponse(url: string): Promise<Response> | null {
  const early = earlyRequests();
  if (early === null || !Object.hasOwn(early, url)) return null;
  const answer = early[url]!;
  delete early[url];
  return answer;
}
