// What a handler answers. A handler returns a Reply, or a plain JSON value that becomes a 200 answer.
import type { Readable } from "node:stream";

export type HeaderValue = string | string[];

export class Reply {
  readonly status: number;
  readonly headers: Record<string, HeaderValue>;
  readonly body: string | Buffer | Readable | undefined;

  constructor(status: number, headers: Record<string, HeaderValue> = {}, body?: string | Buffer | Readable) {
    this.status = status;
    this.headers = headers;
    this.body = body;
  }

  withHeader(name: string, value: string): Reply {
    const headers = { ...this.headers };
    const existing = headers[name];
    headers[name] = existing === undefined ? value : [...(Array.isArray(existing) ? existing : [existing]), value];
    return new Reply(this.status, headers, this.body);
  }
}

export const JSON_TYPE = "application/json; charset=utf-8";

export function json(value: unknown, status = 200): Reply {
  return new Reply(status, { "content-type": JSON_TYPE }, JSON.stringify(value));
}

export function created(value: unknown): Reply {
  return json(value, 201);
}

export function noContent(): Reply {
  return new Reply(204);
}

export function html(text: string, status = 200): Reply {
  return new Reply(status, { "content-type": "text/html; charset=utf-8" }, text);
}

export function redirect(location: string, status = 303): Reply {
  return new Reply(status, { location });
}
