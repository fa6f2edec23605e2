// The WebAuthn ceremony of adding a passkey: the service's creation options (JSON text with base64url
// binary members) in, the new credential as JSON text out.
import { ApiError } from "@/api/errors";
import { base64UrlDecode, base64UrlEncode } from "@/lib/base64url";

export class PasskeyUnsupportedError extends Error {
  override readonly name = "PasskeyUnsupportedError";
  constructor() {
    super("This browser doesn't support passkeys.");
  }
}

export class PasskeyCancelledError extends Error {
  override readonly name = "PasskeyCancelledError";
  constructor() {
    super("Passkey prompt was cancelled.");
  }
}

/** An error object of any realm: the browser's DOMException included. */
function isErrorLike(value: unknown): value is { name: string; message: string } {
  return (
    value instanceof Error ||
    (typeof value === "object" && value !== null && typeof (value as { name?: unknown }).name === "string" &&
      typeof (value as { message?: unknown }).message === "string")
  );
}

/** WebAuthn is there when the window has `PublicKeyCredential` and the navigator has `credentials`. */
export function webAuthnAvailable(): boolean {
  return typeof window !== "undefined" && "PublicKeyCredential" in window && "credentials" in navigator;
}

interface CreationOptionsJson {
  challenge: string;
  user: { id: string; name: string; displayName: string };
  excludeCredentials?: { id: string; type: PublicKeyCredentialType; transports?: AuthenticatorTransport[] }[];
  [option: string]: unknown;
}

/** The browser's creation options from the service's JSON text: binary members decoded, the rest as sent. */
export function creationOptionsFrom(json: string): PublicKeyCredentialCreationOptions {
  const options = JSON.parse(json) as CreationOptionsJson;
  const publicKey: Record<string, unknown> = {
    ...options,
    challenge: base64UrlDecode(options.challenge),
    user: { ...options.user, id: base64UrlDecode(options.user.id) },
  };
  if (options.excludeCredentials) {
    publicKey.excludeCredentials = options.excludeCredentials.map((credential) => ({
      id: base64UrlDecode(credential.id),
      type: credential.type,
      ...(credential.transports ? { transports: credential.transports } : {}),
    }));
  }
  return publicKey as unknown as PublicKeyCredentialCreationOptions;
}

/** The credential as the service takes it: JSON text with base64url binary members. */
export function serializeCredential(credential: PublicKeyCredential): string {
  const response = credential.response as AuthenticatorAttestationResponse;
  const transports = typeof response.getTransports === "function" ? response.getTransports() : undefined;
  return JSON.stringify({
    id: credential.id,
    rawId: base64UrlEncode(credential.rawId),
    type: "public-key",
    authenticatorAttachment: credential.authenticatorAttachment ?? null,
    clientExtensionResults: credential.getClientExtensionResults(),
    response: {
      clientDataJSON: base64UrlEncode(response.clientDataJSON),
      attestationObject: base64UrlEncode(response.attestationObject),
      ...(transports === undefined ? {} : { transports }),
    },
  });
}

/** Runs the browser's passkey prompt for the service's options and answers the new credential's JSON text. */
export async function createPasskeyCredential(optionsJson: string): Promise<string> {
  if (!webAuthnAvailable()) throw new PasskeyUnsupportedError();
  const publicKey = creationOptionsFrom(optionsJson);
  let credential: Credential | null;
  try {
    credential = await navigator.credentials.create({ publicKey });
  } catch (failure) {
    // Dismissed by the user, or timed out.
    if (isErrorLike(failure) && (failure.name === "NotAllowedError" || failure.name === "AbortError")) {
      throw new PasskeyCancelledError();
    }
    throw failure;
  }
  if (!credential) throw new PasskeyCancelledError();
  return serializeCredential(credential as PublicKeyCredential);
}

export function passkeyErrorText(failure: unknown): string {
  if (failure instanceof PasskeyUnsupportedError) return failure.message;
  if (failure instanceof PasskeyCancelledError) return "Passkey prompt was cancelled before it completed.";
  if (failure instanceof ApiError) return apiErrorText(failure);
  if (isErrorLike(failure)) return failure.message;
  return "Something went wrong.";
}

/** The detail messages joined, else the message, else a general sentence. */
export function apiErrorText(failure: ApiError): string {
  const details = failure.detail?.details;
  if (Array.isArray(details) && details.length > 0) return details.join(", ");
  return failure.message || "Something went wrong.";
}
