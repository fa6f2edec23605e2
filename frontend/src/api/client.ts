import { isDesktopRuntime } from "./shell";
import { getApiBase } from "./origin";
import { adaptDesktopResponse, desktopApiRequest, type ApiMethod, type FetchLikeResponse } from "./desktop-transport";
import { takeEarlyDesktopAnswer, takeEarlyResponse } from "./early-requests";
import { ApiError, ApiNetworkError, type ApiErrorInfo, type ApiResponseFacts } from "./errors";

export type { ApiMethod };

/** A JSON body already encoded as text, sent as it is (a large upload is encoded off the main thread). */
export class EncodedJson {
  constructor(readonly text: Blob) {}
}

export interface ApiRequestOptions {
  method?: ApiMethod;
  /** Any JSON value, or `EncodedJson`; sent as the JSON body when given. */
  body?: unknown;
}

const RESPONSE_BODY_LIMIT = 500;

async function sendThroughHost(path: string, method: ApiMethod, body: unknown): Promise<FetchLikeResponse> {
  const text = body === undefined || body instanceof EncodedJson ? undefined : JSON.stringify(body);
  // The same request the entry document may have sent through the bridge already.
  const early = body instanceof EncodedJson ? null : takeEarlyDesktopAnswer(method, path, text);
  if (early) return adaptDesktopResponse(await early);
  // The host takes the body as a JSON value.
  if (body instanceof EncodedJson) body = JSON.parse(await body.text.text());
  return desktopApiRequest(body === undefined ? { method, path } : { method, path, body });
}

function sendOverNetwork(requestUrl: string, method: ApiMethod, body: unknown): Promise<FetchLikeResponse> {
  const text = body === undefined || body instanceof EncodedJson ? undefined : JSON.stringify(body);
  // The same request the entry document may have sent already (method, headers, credentials, body).
  const early = body instanceof EncodedJson ? null : takeEarlyResponse(method, requestUrl, text);
  if (early) return early;
  const headers: Record<string, string> = { Accept: "application/json" };
  const init: RequestInit = { method, headers, credentials: "include" };
  if (body !== undefined) {
    headers["Content-Type"] = "application/json";
    init.body = body instanceof EncodedJson ? body.text : text!;
  }
  return fetch(requestUrl, init);
}

type ParsedBody = { json: true; value: unknown } | { json: false };

function parseBody(text: string): ParsedBody {
  if (text === "") return { json: true, value: null };
  try {
    return { json: true, value: JSON.parse(text) };
  } catch {
    return { json: false };
  }
}

function serviceError(parsed: ParsedBody): ApiErrorInfo | null {
  if (!parsed.json) return null;
  const value = parsed.value;
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const error = (value as { error?: unknown }).error;
  if (typeof error !== "object" || error === null || Array.isArray(error)) return null;
  return typeof (error as { code?: unknown }).code === "string" ? (error as ApiErrorInfo) : null;
}

/**
 * One request to the service API: `path` is below "/api/v1" and begins with "/". Resolves with the
 * parsed JSON answer, null for an empty 2xx body and nothing for 204; rejects with `ApiError` or
 * `ApiNetworkError`.
 */
export async function apiRequest<T = unknown>(path: string, { method = "GET", body }: ApiRequestOptions = {}): Promise<T> {
  // The host forms the address itself, so a desktop request goes out without waiting for the page's
  // copy of the origin, which only names the address in what is reported.
  const throughHost = isDesktopRuntime() ? sendThroughHost(path, method, body) : null;
  throughHost?.catch(() => {});
  const requestUrl = `${await getApiBase()}${path}`;
  let response: FetchLikeResponse;
  try {
    response = await (throughHost ?? sendOverNetwork(requestUrl, method, body));
  } catch (thrown) {
    throw new ApiNetworkError(requestUrl, thrown);
  }
  if (response.status === 204) return undefined as T;

  const text = await response.text();
  const parsed = parseBody(text);
  const facts: ApiResponseFacts = {
    status: response.status,
    statusText: response.statusText ?? "",
    requestUrl,
    responseType: response.type,
  };
  if (response.url !== "") facts.responseUrl = response.url;

  if (response.status < 200 || response.status > 299) {
    const error: ApiErrorInfo = serviceError(parsed) ?? {
      code: "unknown_error",
      description: `Request failed with status ${response.status}.`,
      ...(text !== "" ? { detail: { response_body: text.slice(0, RESPONSE_BODY_LIMIT) } } : {}),
    };
    throw new ApiError(error, facts);
  }
  if (!parsed.json) {
    throw new ApiError(
      {
        code: "invalid_response",
        description: "The API returned a response that wasn't valid JSON.",
        detail: { response_body: text.slice(0, RESPONSE_BODY_LIMIT) },
      },
      facts,
    );
  }
  return parsed.value as T;
}
