// One request, start to end: forced test answers, CORS, routing, body reading, then authentication
// and the handler in one store transaction, and the error body for every failure.
import type { IncomingMessage, ServerResponse } from "node:http";
import { pipeline, Readable } from "node:stream";
import { setTimeout as sleep } from "node:timers/promises";
import { authenticate, type Viewer } from "../auth/sessions.ts";
import type { Service } from "../service-state.ts";
import { Context } from "./context.ts";
import { badRequest, internalError, notAuthenticated, notFound, ServiceError, storageError } from "./errors.ts";
import { bodyLimitOf, MiB, type Limits } from "./limits.ts";
import { JSON_TYPE, json, Reply, type HeaderValue } from "./reply.ts";
import type { RouteDef, Router } from "./router.ts";

/** The header every test-control request carries: no cross-site form can send it. */
export const CONTROL_HEADER = "x-trovena-test-control";

const ALLOWED_METHODS = "GET, POST, PATCH, DELETE";
const ALLOWED_HEADERS = "Content-Type, Accept, Authorization";

export async function handleRequest(service: Service, router: Router, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const started = performance.now();
  res.once("finish", () => {
    service.connections.waiting(req.socket);
    service.deadlines.answered(req.socket);
  });
  const method = req.method ?? "GET";
  let pathname = "?";
  let reply: Reply;
  try {
    const url = requestUrl(service, req);
    pathname = url.pathname;
    const forced = await forcedReply(service, req, res, pathname);
    if (forced === "closed") return;
    reply = forced ?? (await route(service, router, req, res, url));
  } catch (error) {
    if (error instanceof ClientGone) {
      res.destroy();
      return;
    }
    reply = errorReply(error);
  }
  send(service.options.limits, req, res, withCors(service, req, reply));
  if (service.options.logRequests) {
    // The path only: queries and bodies may carry codes and tokens.
    console.log(`${method} ${pathname} ${reply.status} ${(performance.now() - started).toFixed(1)}ms`);
  }
}

function requestUrl(service: Service, req: IncomingMessage): URL {
  try {
    return new URL(req.url ?? "/", service.origin);
  } catch {
    throw badRequest("invalid_request", "The request target is not a valid path.");
  }
}

async function forcedReply(service: Service, req: IncomingMessage, res: ServerResponse, pathname: string): Promise<Reply | "closed" | null> {
  if (!service.control || pathname.startsWith("/__control/")) return null;
  const forced = service.control.take(req.method ?? "GET", pathname);
  if (!forced) return null;
  if (forced.delay_ms > 0) await sleep(forced.delay_ms);
  if (forced.close_connection) {
    res.socket?.destroy();
    return "closed";
  }
  if (forced.status === null) return null;
  const headers: Record<string, HeaderValue> = forced.content_type ? { "content-type": forced.content_type } : {};
  return new Reply(forced.status, headers, forced.body);
}

async function route(service: Service, router: Router, req: IncomingMessage, res: ServerResponse, url: URL): Promise<Reply> {
  if (req.method === "OPTIONS" && req.headers["access-control-request-method"] !== undefined) return preflight(service, req);
  const method = req.method === "HEAD" ? "GET" : (req.method ?? "GET");
  const match = router.match(method, url.pathname);
  if (match.kind === "not_found") throw notFound(`There is no ${url.pathname}.`);
  if (match.kind === "method_not_allowed") {
    const allow = match.allowed.join(", ");
    throw new ServiceError(405, "method_not_allowed", "The method is not allowed for this path.", {
      message: `${req.method} is not allowed here; use ${allow}.`,
      headers: { allow },
    });
  }
  const route = match.route;
  if (route.auth === "none" && route.pattern.startsWith("/__control/")) checkControlRequest(req);
  // Who is asking is known before the body is read, so a stranger's body is not read at all; the
  // handler's transaction looks again, in case the session ended meanwhile.
  await service.store.request(() => viewerOf(service, req, route));
  const raw = await readBody(service, req, res, bodyLimitOf(route));
  service.connections.handling(req.socket);
  const body = route.body === "json" ? parseJson(req, raw) : undefined;
  const form = route.body === "form" ? formFields(req, url, raw) : new URLSearchParams();
  // Everything the handler changes commits together when it answers below 400, or not at all.
  return service.store.request(async () => {
    const viewer = viewerOf(service, req, route);
    const ctx = new Context({ service, req, method, url, params: match.params, body, form, viewer });
    const result = await route.handler(ctx);
    const reply = result instanceof Reply ? result : json(result);
    if (reply.status >= 400) throw new RolledBack(reply);
    return reply;
  }).catch((error: unknown) => {
    if (error instanceof RolledBack) return error.reply;
    throw error;
  });
}

/** The client closed its connection before its request was in: there is no one to answer. */
class ClientGone extends Error {
  constructor() {
    super("the client went away");
  }
}

/** A handler's answer of 400 and above: its changes are rolled back, the answer is sent. */
class RolledBack extends Error {
  readonly reply: Reply;
  constructor(reply: Reply) {
    super("rolled back");
    this.reply = reply;
  }
}

function viewerOf(service: Service, req: IncomingMessage, route: RouteDef): Viewer | null {
  if (route.auth === "none") return null;
  if (route.auth === "optional") {
    try {
      return authenticate(service, req);
    } catch {
      return null;
    }
  }
  const viewer = authenticate(service, req);
  if (!viewer) throw notAuthenticated();
  return viewer;
}

function timedOut(): ServiceError {
  return new ServiceError(408, "request_timeout", "The request took too long to arrive.", {
    message: "The body of the request stopped arriving before it was complete.",
  });
}

function tooLarge(limit: number): ServiceError {
  const size = limit >= MiB ? `${limit / MiB} MiB` : `${limit / 1024} KiB`;
  return new ServiceError(413, "payload_too_large", "The request body is too large.", {
    message: `Request bodies to this address may hold at most ${size}.`,
  });
}

/**
 * The body, refused with 413 as soon as its declared or received size passes `limit`. A body
 * larger than LIMITS.largeBodyBytes first waits for one of the few large-body slots, which it keeps
 * until its answer is sent, so many large bodies at once take memory for a few only.
 */
async function readBody(service: Service, req: IncomingMessage, res: ServerResponse, limit: number): Promise<Buffer> {
  const declared = req.headers["content-length"] === undefined ? null : Number(req.headers["content-length"]);
  if (declared !== null && declared > limit) throw tooLarge(limit);
  const socket = req.socket;
  const holdSlot = async () => {
    service.deadlines.waitingOnUs(socket);
    const release = await service.largeBodies.acquire();
    // A client that left while it waited gives its slot back at once.
    if (res.closed || socket.destroyed) {
      release();
      throw new ClientGone();
    }
    res.once("close", release);
  };
  const large = service.options.limits.largeBodyBytes;
  if (declared !== null && declared > large) await holdSlot();
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let slot = declared !== null && declared > large;
    const fail = (error: Error) => {
      req.off("data", onData);
      req.pause();
      service.deadlines.waitingOnUs(socket);
      reject(error);
    };
    const reading = () => service.deadlines.readingBody(socket, () => fail(timedOut()));
    const onData = (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) {
        fail(tooLarge(limit));
        return;
      }
      chunks.push(chunk);
      if (!slot && size > large) {
        slot = true;
        req.pause();
        holdSlot().then(() => {
          reading();
          req.resume();
        }, reject);
      }
    };
    reading();
    req.on("data", onData);
    req.once("end", () => {
      service.deadlines.waitingOnUs(socket);
      resolve(Buffer.concat(chunks));
    });
    req.once("error", () => reject(new ClientGone()));
    req.once("close", () => {
      if (!req.complete) reject(new ClientGone());
    });
  });
}

// Test control is reached only by tests: a JSON content type and the control header on every
// request, empty bodies included, so a page of another site can neither post a form to it nor
// send the header without a preflight that is refused.
function checkControlRequest(req: IncomingMessage): void {
  if (req.headers[CONTROL_HEADER] !== "1") {
    throw new ServiceError(403, "forbidden", "Test control requests must carry the test-control header.", {
      message: `Send ${CONTROL_HEADER}: 1 with every test-control request.`,
    });
  }
  if (mediaType(req) !== "application/json") {
    throw new ServiceError(415, "unsupported_media_type", "Request bodies must be JSON.", {
      message: "Send test-control requests with Content-Type application/json.",
    });
  }
}

function mediaType(req: IncomingMessage): string {
  return (req.headers["content-type"] ?? "").split(";")[0]!.trim().toLowerCase();
}

function parseJson(req: IncomingMessage, raw: Buffer): unknown {
  if (raw.length === 0) return undefined;
  const type = mediaType(req);
  if (type !== "application/json" && !type.endsWith("+json")) {
    throw new ServiceError(415, "unsupported_media_type", "Request bodies must be JSON.", {
      message: "Send the body with Content-Type application/json.",
    });
  }
  try {
    return JSON.parse(raw.toString("utf8"));
  } catch (error) {
    throw badRequest("invalid_json", "The request body is not valid JSON.", `The request body is not valid JSON: ${(error as Error).message}`);
  }
}

function formFields(req: IncomingMessage, url: URL, raw: Buffer): URLSearchParams {
  if (req.method !== "POST") return url.searchParams;
  if (mediaType(req) !== "application/x-www-form-urlencoded") {
    throw new ServiceError(415, "unsupported_media_type", "This page takes form submissions only.");
  }
  return new URLSearchParams(raw.toString("utf8"));
}

function preflight(service: Service, req: IncomingMessage): Reply {
  const origin = req.headers.origin;
  if (origin === undefined || !service.isWebsiteOrigin(origin)) {
    throw new ServiceError(403, "origin_not_allowed", "This origin may not call the API from a browser.", {
      message: `${origin ?? "A request without an origin"} is not one of the website origins.`,
    });
  }
  return new Reply(204, {
    "access-control-allow-methods": ALLOWED_METHODS,
    "access-control-allow-headers": ALLOWED_HEADERS,
    "access-control-max-age": "600",
  });
}

function errorReply(error: unknown): Reply {
  if (error instanceof ServiceError) {
    return new Reply(error.status, { ...error.headers, "content-type": JSON_TYPE }, JSON.stringify(error.body()));
  }
  console.error("local-service: request failed:", error);
  return errorReply(storageError(error) ?? internalError());
}

// The website's origins get their origin echoed with credentials allowed; every other origin gets
// no CORS header at all, so browsers keep the answer from its page.
function withCors(service: Service, req: IncomingMessage, reply: Reply): Reply {
  const headers: Record<string, HeaderValue> = { ...reply.headers, vary: "Origin" };
  const origin = req.headers.origin;
  if (origin !== undefined && service.isWebsiteOrigin(origin)) {
    headers["access-control-allow-origin"] = origin;
    headers["access-control-allow-credentials"] = "true";
  }
  return new Reply(reply.status, headers, reply.body);
}

function send(limits: Limits, req: IncomingMessage, res: ServerResponse, reply: Reply): void {
  const headers: Record<string, HeaderValue> = { "cache-control": "no-store", ...reply.headers };
  // Answered before its body was read (too large, unknown route, not signed in): the rest of the
  // body is not read, the connection closes after the answer.
  if (!req.complete) headers.connection = "close";
  else headers["keep-alive"] = `timeout=${Math.floor(limits.keepAliveTimeoutMs / 3000)}`;
  const body = reply.body;
  if (typeof body === "string" || Buffer.isBuffer(body)) {
    const bytes = typeof body === "string" ? Buffer.from(body, "utf8") : body;
    headers["content-length"] = String(bytes.length);
    res.writeHead(reply.status, headers);
    res.end(req.method === "HEAD" ? undefined : bytes);
  } else if (body instanceof Readable) {
    res.writeHead(reply.status, headers);
    pipeline(body, res, () => {});
  } else {
    if (reply.status !== 204 && reply.status !== 304) headers["content-length"] = "0";
    res.writeHead(reply.status, headers);
    res.end();
  }
}
