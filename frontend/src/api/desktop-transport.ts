import { invokeShell } from "./shell";

export type ApiMethod = "GET" | "POST" | "PATCH" | "DELETE";

/** An API request as the host's `desktop_api_request` takes it. */
export interface DesktopApiRequest {
  method: ApiMethod;
  path: string;
  body?: unknown;
  backend_origin?: string;
}

/** The host's answer to `desktop_api_request`. */
export interface DesktopApiResponse {
  status: number;
  status_text: string;
  url: string;
  response_url: string;
  response_type: string;
  headers: Record<string, string>;
  body: string;
}

/** The part of a fetch response that the API client reads. */
export interface FetchLikeResponse {
  status: number;
  statusText: string;
  ok: boolean;
  url: string;
  redirected: boolean;
  type: string;
  headers: { get(name: string): string | null };
  text(): Promise<string>;
}

export function adaptDesktopResponse(response: DesktopApiResponse): FetchLikeResponse {
  const url = response.response_url !== "" ? response.response_url : response.url;
  const headers = response.headers ?? {};
  return {
    status: response.status,
    statusText: response.status_text,
    ok: response.status >= 200 && response.status < 300,
    url,
    redirected: url !== response.url,
    type: response.response_type,
    headers: {
      get: (name) => (Object.prototype.hasOwnProperty.call(headers, name.toLowerCase()) ? headers[name.toLowerCase()]! : null),
    },
    text: () => Promise.resolve(response.body),
  };
}

/** Sends one API request through the host, which adds the headers, the token and the URL. */
export async function desktopApiRequest(request: DesktopApiRequest): Promise<FetchLikeResponse> {
  const sent: DesktopApiRequest = { method: request.method, path: request.path };
  if (request.body !== undefined) sent.body = request.body;
  if (request.backend_origin !== undefined) sent.backend_origin = request.backend_origin;
  const response = await invokeShell<DesktopApiResponse>("desktop_api_request", { request: sent });
  return adaptDesktopResponse(response);
}
