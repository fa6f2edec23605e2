// The single-use sign-in codes, each bound to the challenge of its sign-in request.
import { randomBytes } from "node:crypto";

export type ClientId = "web" | "desktop";

/** What the codes need of the service: its clock and how long a code lasts. */
export interface CodeClock {
  now(): number;
  readonly options: { readonly codeLifetimeSeconds: number };
}

export interface Grant {
  client_id: ClientId;
  user_id: number;
  code_challenge: string;
  expires_at: number;
}

/** Codes waiting for their exchange, in memory only: a restart ends every sign-in in progress. */
export class SignInCodes {
  private readonly codes = new Map<string, Grant>();
  private readonly service: CodeClock;

  constructor(service: CodeClock) {
    this.service = service;
  }

  issue(grant: Omit<Grant, "expires_at">): string {
    const now = this.service.now();
    for (const [code, waiting] of this.codes) if (waiting.expires_at <= now) this.codes.delete(code);
    const code = randomBytes(32).toString("base64url");
    this.codes.set(code, { ...grant, expires_at: now + this.service.options.codeLifetimeSeconds * 1000 });
    return code;
  }

  /** Takes the code out whatever happens next: a code is good for one exchange attempt only. */
  consume(code: string): Grant | null {
    const grant = this.codes.get(code);
    if (!grant) return null;
    this.codes.delete(code);
    return grant.expires_at > this.service.now() ? grant : null;
  }

  clear(): void {
    this.codes.clear();
  }
}
