// The backend server panel's connection test: GET /user sent by the host to the typed origin (even
// when it is not the saved one), and the outcome in words with the facts of the answer.
import { desktopApiRequest, type FetchLikeResponse } from "@/api/desktop-transport";
import { normalizeBackendOrigin } from "@/api/origin";

export interface ConnectionTestResult {
  status: "success" | "error";
  message: string;
  details: string[];
}

const BODY_LIMIT = 800;
const JSON_CONTENT_TYPE = /\bapplication\/json\b/i;

function statusText(response: FetchLikeResponse): string {
  return `HTTP ${response.status}${response.statusText ? ` ${response.statusText}` : ""}`;
}

function bodyLine(body: string): string {
  const trimmed = body.trim();
  if (trimmed === "") return "Body: <empty>";
  return `Body: ${trimmed.replace(/\s+/g, " ").slice(0, BODY_LIMIT)}`;
}

/** The outcome of an answer: whether the server is the service, and whether the session holds. */
export function describeAnswer(requestUrl: string, response: FetchLikeResponse, body: string): ConnectionTestResult {
  const contentType = response.headers.get("content-type") ?? "";
  const isJson = JSON_CONTENT_TYPE.test(contentType);
  const ok = response.status >= 200 && response.status <= 299;
  const status = statusText(response);

  const details = [`URL: ${requestUrl}`];
  if (response.url !== requestUrl) details.push(`Response URL: ${response.url}`);
  details.push(`Status: ${status}`);
  if (response.type) details.push(`Response type: ${response.type}`);
  details.push(contentType ? `Content-Type: ${contentType}` : "Content-Type: <missing>");
  if (response.redirected) details.push("Redirected: yes");
  if (!ok || !isJson) details.push(bodyLine(body));

  if (response.status === 401 || response.status === 403) {
    return { status: "success", message: `Server reached (${status}). Sign in to continue.`, details };
  }
  if (ok && isJson) {
    return { status: "success", message: `Server reached (${status}) and your session is valid.`, details };
  }
  if (ok) {
    return { status: "error", message: `Server responded with ${status}, but it was not a JSON API response.`, details };
  }
  return { status: "error", message: `Backend test failed with ${status}.`, details };
}

function failureText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== "") return failure.message;
  if (typeof failure === "string" && failure !== "") return failure;
  return "Unknown fetch failure.";
}

/** Tests the typed origin; never rejects. */
export async function testBackendConnection(draft: string): Promise<ConnectionTestResult> {
  let requestUrl: string | null = null;
  try {
    const origin = normalizeBackendOrigin(draft);
    requestUrl = `${origin}/api/v1/user`;
    const response = await desktopApiRequest({ method: "GET", path: "/user", backend_origin: origin });
    const body = await response.text();
    return describeAnswer(requestUrl, response, body);
  } catch (failure) {
    const details = [requestUrl === null ? `Backend URL: ${draft}` : `URL: ${requestUrl}`, `Error: ${failureText(failure)}`];
    if (failure instanceof Error && failure.name) details.push(`Error type: ${failure.name}`);
    return { status: "error", message: "Couldn't reach that backend server.", details };
  }
}
