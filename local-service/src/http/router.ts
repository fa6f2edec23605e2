// The route table. A resource module lists its routes with `api.get(...)` and friends; the server
// collects every module's list (src/resources/index.ts) into one Router.
//
// Path patterns: literal segments, `{name}` for an integer id (decimal, as the web UI writes ids),
// and `{name:text}` for a percent-encoded free-text segment (category ids, field names). A path
// whose id segment is not a decimal integer matches no route, so it is answered 404.
import type { Context, Params } from "./context.ts";
import type { Reply } from "./reply.ts";

export type Method = "GET" | "POST" | "PATCH" | "DELETE";

export type Handler = (ctx: Context) => Reply | unknown | Promise<Reply | unknown>;

export interface RouteOptions {
  /** "required" (default for the API): a signed-in user or 401; "optional": the viewer may be null. */
  auth?: "required" | "optional" | "none";
  /** The body cap of this route, when it is not in the table of src/http/limits.ts. */
  bodyLimit?: number;
}

type Segment = { kind: "literal"; text: string } | { kind: "int" | "text"; name: string };

export interface RouteDef {
  method: Method;
  pattern: string;
  segments: Segment[];
  handler: Handler;
  auth: "required" | "optional" | "none";
  /** API routes read a JSON body; page routes read an HTML form. */
  body: "json" | "form";
  bodyLimit?: number;
}

export const API_PREFIX = "/api/v1";

function parsePattern(pattern: string): Segment[] {
  return pattern
    .split("/")
    .slice(1)
    .map((part): Segment => {
      const param = /^\{([a-z_]+)(:text)?\}$/.exec(part);
      if (!param) return { kind: "literal", text: part };
      return { kind: param[2] ? "text" : "int", name: param[1] as string };
    });
}

function define(method: Method, pattern: string, handler: Handler, body: RouteDef["body"], auth: RouteDef["auth"], bodyLimit?: number): RouteDef {
  return { method, pattern, segments: parsePattern(pattern), handler, auth, body, ...(bodyLimit === undefined ? {} : { bodyLimit }) };
}

function apiRoute(method: Method) {
  return (path: string, handler: Handler, options: RouteOptions = {}) =>
    define(method, API_PREFIX + path, handler, "json", options.auth ?? "required", options.bodyLimit);
}

function pageRoute(method: Method) {
  return (path: string, handler: Handler, options: RouteOptions = {}) =>
    define(method, path, handler, "form", options.auth ?? "none", options.bodyLimit);
}

/** Routes below /api/v1: JSON bodies, signed-in user required unless told otherwise. */
export const api = {
  get: apiRoute("GET"),
  post: apiRoute("POST"),
  patch: apiRoute("PATCH"),
  delete: apiRoute("DELETE"),
};

/** Routes outside the API (sign-in pages, release feed): no authentication, form bodies. */
export const page = {
  get: pageRoute("GET"),
  post: pageRoute("POST"),
};

/** Routes of the test control (outside the API): JSON bodies, no authentication. */
export const control = {
  post: (path: string, handler: Handler) => define("POST", path, handler, "json", "none"),
};


export type Match =
  | { kind: "route"; route: RouteDef; params: Params }
  | { kind: "method_not_allowed"; allowed: Method[] }
  | { kind: "not_found" };

function matchSegments(segments: Segment[], parts: string[]): Params | null {
  if (segments.length !== parts.length) return null;
  const params: Params = {};
  for (let i = 0; i < segments.length; i++) {
    const segment = segments[i] as Segment;
    const part = parts[i] as string;
    if (segment.kind === "literal") {
      if (segment.text !== part) return null;
    } else if (segment.kind === "int") {
      if (!/^[0-9]{1,15}$/.test(part)) return null;
      params[segment.name] = Number(part);
    } else {
      if (part === "") return null;
      try {
        params[segment.name] = decodeURIComponent(part);
      } catch {
        return null;
      }
    }
  }
  return params;
}

// Literal segments win over parameters, position by position.
function specificity(route: RouteDef): string {
  return route.segments.map((s) => (s.kind === "literal" ? "0" : "1")).join("");
}

export class Router {
  readonly routes: RouteDef[];

  constructor(routes: RouteDef[]) {
    const seen = new Set<string>();
    for (const route of routes) {
      const key = `${route.method} ${route.pattern}`;
      if (seen.has(key)) throw new Error(`route defined twice: ${key}`);
      seen.add(key);
    }
    this.routes = [...routes].sort((a, b) => specificity(a).localeCompare(specificity(b)));
  }

  match(method: string, pathname: string): Match {
    const parts = pathname.split("/").slice(1);
    const allowed = new Set<Method>();
    for (const route of this.routes) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      if (route.method === method) return { kind: "route", route, params };
      allowed.add(route.method);
    }
    if (allowed.size > 0) return { kind: "method_not_allowed", allowed: [...allowed] };
    return { kind: "not_found" };
  }
}
