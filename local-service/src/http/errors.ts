// Every failure leaves the service as one body form:
// {"error": {"code", "description", "detail": {"message", "details", ...members of the code's own}}}.
// `details` always holds at least the message, so screens that join the list show a sentence.

export interface ErrorBody {
  error: {
    code: string;
    description: string;
    detail: { message: string; details: string[]; [member: string]: unknown };
  };
}

export class ServiceError extends Error {
  readonly status: number;
  readonly code: string;
  readonly description: string;
  readonly details: string[];
  readonly extra: Record<string, unknown>;
  readonly headers: Record<string, string>;

  constructor(
    status: number,
    code: string,
    description: string,
    options: {
      message?: string;
      details?: string[];
      extra?: Record<string, unknown>;
      headers?: Record<string, string>;
    } = {},
  ) {
    const message = options.message ?? options.details?.join(" ") ?? description;
    super(message);
    this.status = status;
    this.code = code;
    this.description = description;
    this.details = options.details && options.details.length > 0 ? options.details : [message];
    this.extra = options.extra ?? {};
    this.headers = options.headers ?? {};
  }

  body(): ErrorBody {
    return {
      error: {
        code: this.code,
        description: this.description,
        detail: { ...this.extra, message: this.message, details: this.details },
      },
    };
  }
}

export function notFound(message = "Not found."): ServiceError {
  return new ServiceError(404, "not_found", "The requested resource does not exist.", { message });
}

export function forbidden(message: string): ServiceError {
  return new ServiceError(403, "forbidden", "You are not allowed to do that.", { message });
}

export function notAuthenticated(): ServiceError {
  return new ServiceError(401, "not_authenticated", "Sign in to continue.", {
    message: "You are not signed in.",
  });
}

export function invalidAccessToken(): ServiceError {
  return new ServiceError(401, "invalid_access_token", "The access token is invalid or has been revoked.", {
    message: "Your session has ended. Sign in again.",
  });
}

export function validationFailed(details: string[]): ServiceError {
  return new ServiceError(422, "validation_failed", "The request could not be processed.", { details });
}

export function badRequest(code: string, description: string, message?: string): ServiceError {
  return new ServiceError(400, code, description, message === undefined ? {} : { message });
}

export function internalError(): ServiceError {
  return new ServiceError(500, "internal_error", "Something went wrong on the server.");
}

/** A write the disk refused, as the answer that says so; null for any other error. */
export function storageError(error: unknown): ServiceError | null {
  const code = (error as { code?: unknown } | null)?.code;
  if (typeof code !== "string") return null;
  if (code === "ENOSPC" || code === "EDQUOT" || code === "SQLITE_FULL") {
    return new ServiceError(507, "storage_full", "The service's storage is full.");
  }
  if (code === "EROFS" || code === "EACCES" || code === "EPERM" || code.startsWith("SQLITE_READONLY")) {
    return new ServiceError(503, "storage_read_only", "The service's storage is read-only.");
  }
  return null;
}
