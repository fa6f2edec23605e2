// Test harness: a real service on a free loopback port, real HTTP with fetch, and sign-ins through
// the real sign-in form.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startService, type RunningService } from "../src/service.ts";

export const WEBSITE = "http://127.0.0.1:4173";

export async function start(overrides: Parameters<typeof startService>[0] = {}): Promise<RunningService> {
  return startService({ port: 0, seed: "test", dataDir: null, testControl: true, websiteOrigins: [WEBSITE], ...overrides });
}

export function temporaryFolder(t: { after: (fn: () => void) => void }): string {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "local-service-test-"));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

export interface Answer {
  status: number;
  headers: Headers;
  text: string;
  json: any;
}

export interface CallOptions {
  method?: string;
  /** A JSON value sent as the body. */
  body?: unknown;
  /** A body sent as it is, with `contentType`. */
  raw?: string;
  contentType?: string;
  token?: string;
  cookie?: string;
  origin?: string;
  headers?: Record<string, string>;
}

export async function call(base: string, path: string, options: CallOptions = {}): Promise<Answer> {
  const headers: Record<string, string> = { accept: "application/json", ...options.headers };
  let body: string | undefined;
  if (options.body !== undefined) {
    headers["content-type"] = "application/json";
    body = JSON.stringify(options.body);
  } else if (options.raw !== undefined) {
    body = options.raw;
    if (options.contentType) headers["content-type"] = options.contentType;
  }
  if (options.token !== undefined) headers.authorization = `Bearer ${options.token}`;
  if (options.cookie !== undefined) headers.cookie = options.cookie;
  if (options.origin !== undefined) headers.origin = options.origin;
  const response = await fetch(base + path, { method: options.method ?? "GET", headers, body, redirect: "manual" });
  const text = await response.text();
  let json: unknown;
  try {
    json = text === "" ? undefined : JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: response.status, headers: response.headers, text, json };
}

/** A test-control request as tests send it: JSON with the control header. */
export function control(base: string, path: string, body: unknown = {}): Promise<Answer> {
  return call(base, path, { method: "POST", body, headers: { "x-trovena-test-control": "1" } });
}

/** Asserts the one error body form and answers its `error` member. */
export function assertErrorBody(answer: Answer, status: number, code: string) {
  assert.equal(answer.status, status, answer.text);
  assert.match(answer.headers.get("content-type") ?? "", /^application\/json/);
  const error = answer.json?.error;
  assert.equal(error?.code, code, answer.text);
  assert.equal(typeof error.description, "string");
  assert.equal(typeof error.detail?.message, "string");
  assert.ok(Array.isArray(error.detail.details) && error.detail.details.length > 0, answer.text);
  for (const detail of error.detail.details) assert.equal(typeof detail, "string");
  return error;
}

export function pkcePair(): { verifier: string; challenge: string } {
  const verifier = randomBytes(32).toString("base64url");
  return { verifier, challenge: createHash("sha256").update(verifier).digest("base64url") };
}

export const DESKTOP_RETURN = "http://127.0.0.1:5123/auth/callback/Zm9vYmFyYmF6cXV4cXV1eGNvcmdlZ3JhdWx0";
export const WEB_RETURN = `${WEBSITE}/auth/callback`;

export function startQuery(client: "desktop" | "web", challenge: string, overrides: Record<string, string> = {}): URLSearchParams {
  return new URLSearchParams({
    client_id: client,
    return_to: client === "desktop" ? DESKTOP_RETURN : WEB_RETURN,
    state: "state-1234",
    code_challenge: challenge,
    code_challenge_method: "S256",
    ...overrides,
  });
}

/** Signs in through the real form as a browser would: GET /start, then POST the form with the e-mail. */
export async function signInWithForm(base: string, email: string, client: "desktop" | "web") {
  const { verifier, challenge } = pkcePair();
  const query = startQuery(client, challenge);
  const page = await fetch(`${base}/start?${query}`);
  assert.equal(page.status, 200);
  assert.match(await page.text(), /<form method="post" action="\/start">/);
  const form = new URLSearchParams(query);
  form.set("email", email);
  const posted = await fetch(`${base}/start`, { method: "POST", body: form, redirect: "manual" });
  assert.equal(posted.status, 303);
  const location = new URL(posted.headers.get("location") as string);
  assert.equal(location.searchParams.get("state"), "state-1234");
  return { code: location.searchParams.get("code") as string, verifier, location };
}

export async function exchange(base: string, code: string, verifier: string, origin?: string): Promise<Answer> {
  return call(base, "/api/v1/auth/exchange", { method: "POST", body: { properties: { code, code_verifier: verifier } }, ...(origin ? { origin } : {}) });
}

export async function desktopToken(base: string, email: string): Promise<string> {
  const { code, verifier } = await signInWithForm(base, email, "desktop");
  const answer = await exchange(base, code, verifier);
  assert.equal(answer.status, 200, answer.text);
  return answer.json.access_token;
}

/** The Cookie header a browser would send after a website sign-in. */
export async function webCookie(base: string, email: string): Promise<string> {
  const { code, verifier } = await signInWithForm(base, email, "web");
  const answer = await exchange(base, code, verifier, WEBSITE);
  assert.equal(answer.status, 200, answer.text);
  const setCookie = answer.headers.getSetCookie()[0] as string;
  return setCookie.split(";")[0] as string;
}
