import { vi } from "vitest";

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | undefined;
  credentials: RequestCredentials | undefined;
}

/** Replaces `fetch` with one that records each request and answers with `respond`'s response. */
export function recordFetch(respond: (request: RecordedRequest) => Response | Promise<Response> = () => Response.json({})) {
  const requests: RecordedRequest[] = [];
  const fetchStub = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name] = value;
    });
    const request: RecordedRequest = {
      url: String(input),
      method: init.method ?? "GET",
      headers,
      body: typeof init.body === "string" ? init.body : undefined,
      credentials: init.credentials,
    };
    requests.push(request);
    return respond(request);
  });
  vi.stubGlobal("fetch", fetchStub);
  return { requests, fetchStub };
}
