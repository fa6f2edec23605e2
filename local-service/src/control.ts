// Fault injection for tests (--test-control only): answers forced onto the next request to a path.
export interface ForcedReply {
  path: string;
  /** Only a request with this method takes it; any method when absent. */
  method: string | null;
  /** Answer with this status instead of the real handler; null runs the real handler (after the delay). */
  status: number | null;
  body: string;
  content_type: string | null;
  delay_ms: number;
  /** Drop the connection without any answer. */
  close_connection: boolean;
}

export class TestControl {
  private forced: ForcedReply[] = [];

  add(reply: ForcedReply): void {
    this.forced.push(reply);
  }

  /** The first forced reply waiting for this request, removed from the queue. */
  take(method: string, pathname: string): ForcedReply | null {
    const index = this.forced.findIndex((f) => f.path === pathname && (f.method === null || f.method === method));
    if (index < 0) return null;
    const [reply] = this.forced.splice(index, 1);
    return reply ?? null;
  }

  pending(): number {
    return this.forced.length;
  }

  clear(): void {
    this.forced = [];
  }
}
