/** Detail of a service error: an optional message, an optional list of sentences, members of its own. */
export interface ApiErrorDetail {
  message?: string;
  details?: string[];
  [member: string]: unknown;
}

/** The `error` member of the service's error answer. */
export interface ApiErrorInfo {
  code: string;
  description?: string;
  detail?: ApiErrorDetail;
}

/** The facts of an answer that an `ApiError` carries. */
export interface ApiResponseFacts {
  status: number;
  statusText: string;
  requestUrl: string;
  responseUrl?: string;
  responseType: string;
}

function messageOf(error: ApiErrorInfo): string {
  const detailMessage = error.detail?.message;
  if (typeof detailMessage === "string" && detailMessage !== "") return detailMessage;
  if (typeof error.description === "string" && error.description !== "") return error.description;
  return error.code;
}

/** An answer outside 200–299, or a 2xx answer whose body is neither empty nor JSON. */
export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number;
  readonly statusText: string;
  readonly code: string;
  readonly detail?: ApiErrorDetail;
  readonly requestUrl: string;
  readonly responseUrl?: string;
  readonly responseType: string;

  constructor(error: ApiErrorInfo, facts: ApiResponseFacts) {
    super(messageOf(error));
    this.status = facts.status;
    this.statusText = facts.statusText;
    this.code = error.code;
    if (error.detail !== undefined) this.detail = error.detail;
    this.requestUrl = facts.requestUrl;
    if (facts.responseUrl !== undefined) this.responseUrl = facts.responseUrl;
    this.responseType = facts.responseType;
  }
}

function networkMessage(originalError: unknown): string {
  if (originalError instanceof Error && originalError.message !== "") return originalError.message;
  if (typeof originalError === "string") return originalError;
  return "Network request failed.";
}

/** A request that failed before any answer. */
export class ApiNetworkError extends Error {
  override readonly name = "ApiNetworkError";
  readonly requestUrl: string;
  readonly originalError: unknown;

  constructor(requestUrl: string, originalError: unknown) {
    super(networkMessage(originalError));
    this.requestUrl = requestUrl;
    this.originalError = originalError;
  }
}

/** What the account, database and settings screens show for a failed request. */
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof ApiError) return serviceErrorText(error, fallback);
  if (error instanceof Error) return error.message;
  return fallback;
}

/** As `errorText` for an `ApiError`; the fallback for everything else. */
export function serviceErrorText(error: unknown, fallback: string): string {
  if (!(error instanceof ApiError)) return fallback;
  const details = error.detail?.details;
  if (Array.isArray(details)) return details.join(", ");
  return error.message;
}
