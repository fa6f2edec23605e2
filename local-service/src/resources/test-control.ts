// /__control/*, only with --test-control: force the next answer of a path, reset the service, and
// sign a user in without the form.
import { readSignInRequest, returnAddress, returnToAllowed, type ClientId } from "../auth/sign-in.ts";
import type { Context } from "../http/context.ts";
import { validationFailed } from "../http/errors.ts";
import { json, noContent } from "../http/reply.ts";
import { control } from "../http/router.ts";
import { Fields, isObject } from "../http/validate.ts";
import { parseTime } from "../options.ts";
import { accountForSignIn } from "./sign-in-page.ts";

function body(ctx: Context): Record<string, unknown> {
  if (!isObject(ctx.body)) throw validationFailed(["The request body must be a JSON object."]);
  return ctx.body;
}

function next(ctx: Context) {
  const fields = new Fields(body(ctx));
  const path = fields.string("path", "Path", { required: true });
  if (path && !path.startsWith("/")) fields.errors.push("Path must begin with /.");
  const method = fields.string("method", "Method");
  const status = fields.integer("status", "Status", { min: 100, max: 599 });
  const contentType = fields.string("content_type", "Content type");
  const delay = fields.integer("delay_ms", "Delay", { min: 0, max: 600_000 });
  const close = fields.source.close_connection === true;
  fields.check();
  const raw = fields.source.body;
  const text = raw === undefined ? "" : typeof raw === "string" ? raw : JSON.stringify(raw);
  const defaultType = raw === undefined ? null : typeof raw === "string" ? "text/plain; charset=utf-8" : "application/json; charset=utf-8";
  ctx.service.control!.add({
    path: path as string,
    method: method ? method.toUpperCase() : null,
    status: status ?? null,
    body: text,
    content_type: contentType ?? defaultType,
    delay_ms: delay ?? 0,
    close_connection: close,
  });
  return json({ pending: ctx.service.control!.pending() }, 201);
}

function reset(ctx: Context) {
  ctx.service.reset();
  return noContent();
}

// Either `start_url` (a sign-in address as a client builds it) or `client_id` with `code_challenge`
// (and, to get the return address, `return_to` and `state`); the user by `email` or `user_id`.
function signIn(ctx: Context) {
  const service = ctx.service;
  const fields = new Fields(body(ctx));
  const email = fields.string("email", "Email");
  const userId = fields.integer("user_id", "User id");
  const startUrl = fields.string("start_url", "Start URL");
  fields.check();
  const user = email ? accountForSignIn(service.store, email, service.nowSeconds()) : userId === undefined ? undefined : service.store.users.get(userId);
  if (!user) throw validationFailed([email || userId !== undefined ? "There is no such user." : "Name the user by email or user_id."]);

  let request: { client_id: ClientId; code_challenge: string; return_to?: string; state?: string };
  if (startUrl) {
    let params: URLSearchParams;
    try {
      params = new URL(startUrl).searchParams;
    } catch {
      throw validationFailed(["Start URL is not a URL."]);
    }
    const read = readSignInRequest(service, params);
    if ("errors" in read) throw validationFailed(read.errors);
    request = read.request;
  } else {
    const clientId = fields.oneOf("client_id", "Client id", ["web", "desktop"] as const);
    const challenge = fields.string("code_challenge", "Code challenge", { required: true });
    const returnTo = fields.string("return_to", "Return address");
    const state = fields.string("state", "State");
    if (!clientId) fields.errors.push("Client id must be web or desktop.");
    if (clientId && returnTo && !returnToAllowed(service, clientId, returnTo)) {
      fields.errors.push("return_to is not an address this service sends sign-ins back to.");
    }
    fields.check();
    request = { client_id: clientId as ClientId, code_challenge: challenge as string, ...(returnTo ? { return_to: returnTo } : {}), ...(state ? { state } : {}) };
  }
  const code = service.codes.issue({ client_id: request.client_id, user_id: user.id, code_challenge: request.code_challenge });
  const location = request.return_to && request.state ? returnAddress(request.return_to, code, request.state) : undefined;
  return json({ code, ...(location ? { location } : {}) }, 201);
}

// `now`: an ISO date or date and time, or milliseconds; null lets the clock run again.
function clock(ctx: Context) {
  const value = body(ctx).now;
  if (value === null) ctx.service.setClock(null);
  else if (typeof value === "number" && Number.isFinite(value)) ctx.service.setClock(value);
  else if (typeof value === "string") {
    try {
      ctx.service.setClock(parseTime(value, "now"));
    } catch (error) {
      throw validationFailed([(error as Error).message]);
    }
  } else throw validationFailed(["Now must be an ISO date or date and time, milliseconds, or null."]);
  return json({ now: new Date(ctx.service.now()).toISOString() });
}

export default [
  control.post("/__control/next", next),
  control.post("/__control/reset", reset),
  control.post("/__control/sign-in", signIn),
  control.post("/__control/clock", clock),
];
