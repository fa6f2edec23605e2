// What a handler gets: the request, its parameters and body, the viewer and the service.
import type { IncomingMessage } from "node:http";
import type { Viewer } from "../auth/sessions.ts";
import type { Service } from "../service-state.ts";
import type { UserRecord } from "../store/records.ts";
import { notAuthenticated } from "./errors.ts";

/** Values of the path pattern's placeholders: integers for `{id}`, texts for `{name:text}`. */
export type Params = Record<string, number | string>;

export class Context {
  readonly service: Service;
  readonly req: IncomingMessage;
  readonly method: string;
  readonly url: URL;
  readonly params: Params;
  /** The parsed JSON body of an API request; undefined when the body was empty. */
  readonly body: unknown;
  /** The fields of a page request: the query of a GET, the form of a POST. */
  readonly form: URLSearchParams;
  readonly viewer: Viewer | null;

  constructor(init: {
    service: Service;
    req: IncomingMessage;
    method: string;
    url: URL;
    params: Params;
    body: unknown;
    form: URLSearchParams;
    viewer: Viewer | null;
  }) {
    this.service = init.service;
    this.req = init.req;
    this.method = init.method;
    this.url = init.url;
    this.params = init.params;
    this.body = init.body;
    this.form = init.form;
    this.viewer = init.viewer;
  }

  /** The signed-in user; routes with auth "required" always have one. */
  get user(): UserRecord {
    if (!this.viewer) throw notAuthenticated();
    return this.viewer.user;
  }

  /** An integer path parameter ({name} in the pattern). */
  int(name: string): number {
    const value = this.params[name];
    if (typeof value !== "number") throw new Error(`route has no integer parameter ${name}`);
    return value;
  }

  /** A free-text path parameter ({name:text} in the pattern), percent-decoded. */
  text(name: string): string {
    const value = this.params[name];
    if (typeof value !== "string") throw new Error(`route has no text parameter ${name}`);
    return value;
  }
}
