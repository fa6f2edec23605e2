// Passkeys of the user. Registration hands out WebAuthn creation options with a one-time challenge
// and stores the credential it is given back once its client data names that challenge. (A stand-in:
// the attestation itself is not verified, and nobody signs in with the passkeys here.)
import { randomBytes } from "node:crypto";
import { randomToken } from "../auth/sessions.ts";
import type { Context } from "../http/context.ts";
import { notFound } from "../http/errors.ts";
import { created, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, unwrap } from "../http/validate.ts";
import type { PasskeyRecord } from "../store/records.ts";

const MAX_NAME = 60;
/** A credential's JSON text: public key, attestation and client data, a few KiB at most in practice. */
const MAX_CREDENTIAL = 32 * 1024;
const CHALLENGE_LIFETIME_MS = 5 * 60 * 1000;

function passkeyView(passkey: PasskeyRecord) {
  return {
    id: passkey.id,
    name: passkey.name,
    created_at: passkey.created_at,
    ...(passkey.last_used_at === null ? {} : { last_used_at: passkey.last_used_at }),
  };
}

function transportsOf(credential: string): string[] | undefined {
  try {
    const parsed = JSON.parse(credential) as { response?: { transports?: unknown } };
    const transports = parsed.response?.transports;
    return Array.isArray(transports) && transports.every((t) => typeof t === "string") ? transports : undefined;
  } catch {
    return undefined;
  }
}

function list(ctx: Context) {
  return { passkeys: ctx.service.store.passkeys.all({ user_id: ctx.user.id }).map(passkeyView) };
}

function destroy(ctx: Context) {
  const removed = ctx.service.store.passkeys.deleteWhere({ id: ctx.int("id"), user_id: ctx.user.id });
  if (removed === 0) throw notFound("Passkey not found.");
  return noContent();
}

function registerStart(ctx: Context) {
  const user = ctx.user;
  const challenge = randomBytes(32).toString("base64url");
  const token = randomToken();
  const now = ctx.service.now();
  for (const [key, waiting] of ctx.service.passkeyChallenges) if (waiting.expires_at <= now) ctx.service.passkeyChallenges.delete(key);
  ctx.service.passkeyChallenges.set(token, { user_id: user.id, challenge, expires_at: now + CHALLENGE_LIFETIME_MS });
  const options = {
    challenge,
    rp: { name: "Trovena" },
    user: { id: Buffer.from(`trovena-user-${user.id}`, "utf8").toString("base64url"), name: user.email, displayName: user.name || user.email },
    pubKeyCredParams: [
      { type: "public-key", alg: -7 },
      { type: "public-key", alg: -257 },
    ],
    timeout: 300000,
    attestation: "none",
    authenticatorSelection: { residentKey: "preferred", userVerification: "preferred" },
    excludeCredentials: ctx.service.store.passkeys
      .all({ user_id: user.id })
      .map((p) => {
        const transports = transportsOf(p.credential);
        return { type: "public-key", id: p.credential_id, ...(transports ? { transports } : {}) };
      }),
  };
  return { challenge: { options: JSON.stringify(options), challenge_token: token } };
}

/** The credential's id when it is a public-key credential created for this challenge; else the problem. */
function readCredential(text: string, challenge: string): { id: string } | { problem: string } {
  let credential: unknown;
  try {
    credential = JSON.parse(text);
  } catch {
    return { problem: "Credential must be the JSON text of a public-key credential." };
  }
  if (!isObject(credential) || typeof credential.id !== "string" || credential.id === "" || credential.type !== "public-key") {
    return { problem: "Credential must be the JSON text of a public-key credential." };
  }
  const response = credential.response;
  if (!isObject(response) || typeof response.clientDataJSON !== "string" || typeof response.attestationObject !== "string") {
    return { problem: "Credential must carry clientDataJSON and attestationObject." };
  }
  let clientData: unknown;
  try {
    clientData = JSON.parse(Buffer.from(response.clientDataJSON, "base64url").toString("utf8"));
  } catch {
    return { problem: "Credential client data is not readable." };
  }
  if (!isObject(clientData) || clientData.type !== "webauthn.create" || clientData.challenge !== challenge) {
    return { problem: "Credential was not created for this registration." };
  }
  return { id: credential.id };
}

function registerComplete(ctx: Context) {
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { required: true, max: MAX_NAME });
  const token = fields.string("challenge_token", "Challenge token", { required: true });
  const text = typeof fields.source.credential === "string" ? fields.source.credential : null;
  if (text === null) fields.errors.push("Credential must be the JSON text of a public-key credential.");
  else if (text.length > MAX_CREDENTIAL) fields.errors.push(`Credential is too long (maximum is ${MAX_CREDENTIAL} characters).`);
  fields.check();

  const waiting = ctx.service.passkeyChallenges.get(token as string);
  if (waiting) ctx.service.passkeyChallenges.delete(token as string);
  if (!waiting || waiting.user_id !== ctx.user.id || waiting.expires_at <= ctx.service.now()) {
    fields.errors.push("The registration has expired. Start again.");
    fields.check();
  }
  const read = readCredential(text as string, waiting!.challenge);
  if ("problem" in read) fields.errors.push(read.problem);
  else if (ctx.service.store.passkeys.find({ user_id: ctx.user.id, credential_id: read.id })) {
    fields.errors.push("This passkey is already registered.");
  }
  fields.check();

  const passkey: PasskeyRecord = {
    id: ctx.service.store.nextId(),
    user_id: ctx.user.id,
    name: name as string,
    credential_id: (read as { id: string }).id,
    credential: text as string,
    created_at: ctx.service.nowSeconds(),
    last_used_at: null,
  };
  ctx.service.store.passkeys.insert(passkey);
  return created({ passkey: passkeyView(passkey) });
}

export default [
  api.get("/passkeys", list),
  api.delete("/passkeys/{id}", destroy),
  api.post("/passkeys/register/start", registerStart),
  api.post("/passkeys/register/complete", registerComplete),
];
