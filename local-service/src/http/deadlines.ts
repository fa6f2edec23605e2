// How long a client may keep the service waiting for its request, and how long an idle kept-alive
// connection stays open. Only time spent waiting on the client's bytes counts: while a request
// waits its turn behind our own work (the store, a large-body slot) nothing is counted, and neither
// is a check that runs late because the process was busy or not scheduled, since bytes may have
// been waiting unread all along. A check period in which bytes arrived counts neither: a client
// that keeps sending is slow, not stalled, and one that trickles to hold connections is what the
// connection limit is for.
import type { Server } from "node:http";
import type { Socket } from "node:net";

/**
 * `headers`: a request has begun (or the connection is new) and its headers are not in yet.
 * `body`: the handler is reading the body. `ours`: the client has nothing to send until we have
 * read on or answered. `idle`: answered; a kept-alive connection waits for its next request.
 */
type Phase = "headers" | "body" | "ours" | "idle";

interface Watch {
  phase: Phase;
  /** Stalled milliseconds of the current request so far: before its headers were in, and in all. */
  headersMs: number;
  requestMs: number;
  /** Stalled milliseconds since the last answer, while no next request has begun. */
  idleMs: number;
  bytesRead: number;
  /** Ends the body being read with a time-out answer. */
  onBodyTimeout: (() => void) | null;
}

export interface DeadlineLimits {
  keepAliveTimeoutMs: number;
  headersTimeoutMs: number;
  requestTimeoutMs: number;
  timeoutCheckMs: number;
}

/** Sent when headers never finish arriving: there is no request to answer through. */
const HEADERS_TIMED_OUT = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

export class Deadlines {
  private readonly watches = new Map<Socket, Watch>();
  private readonly limits: DeadlineLimits;
  private timer: NodeJS.Timeout | null = null;
  /** Checks run so far (for tests). */
  checks = 0;
  private lastCheck = 0;

  constructor(limits: DeadlineLimits) {
    this.limits = limits;
  }

  attach(server: Server): void {
    server.on("connection", (socket: Socket) => {
      this.watches.set(socket, { phase: "headers", headersMs: 0, requestMs: 0, idleMs: 0, bytesRead: socket.bytesRead, onBodyTimeout: null });
      socket.once("close", () => this.watches.delete(socket));
    });
    // Before the handler runs, which may start reading the body at once.
    server.prependListener("request", (req) => this.move(req.socket, "ours"));
    this.lastCheck = performance.now();
    this.timer = setInterval(() => this.check(), this.limits.timeoutCheckMs);
    this.timer.unref();
    server.once("close", () => this.stop());
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  /** The handler reads the body now; `onTimeout` ends it when the client stalls too long. */
  readingBody(socket: Socket, onTimeout: () => void): void {
    const watch = this.move(socket, "body");
    if (watch) watch.onBodyTimeout = onTimeout;
  }

  /** The body is in, or its reading waits on us (a large-body slot). */
  waitingOnUs(socket: Socket): void {
    this.move(socket, "ours");
  }

  /** The answer went out: the next request gets time budgets of its own. */
  answered(socket: Socket): void {
    const watch = this.move(socket, "idle");
    if (watch) Object.assign(watch, { headersMs: 0, requestMs: 0, idleMs: 0, onBodyTimeout: null });
  }

  private move(socket: Socket, phase: Phase): Watch | undefined {
    const watch = this.watches.get(socket);
    if (!watch) return undefined;
    watch.phase = phase;
    watch.bytesRead = socket.bytesRead;
    return watch;
  }

  private check(): void {
    const now = performance.now();
    // A late check counts one period at most: the rest was our process being busy.
    const elapsed = Math.min(now - this.lastCheck, this.limits.timeoutCheckMs);
    this.lastCheck = now;
    this.checks++;
    for (const [socket, watch] of this.watches) {
      const progressed = socket.bytesRead !== watch.bytesRead;
      watch.bytesRead = socket.bytesRead;
      if (watch.phase === "idle") {
        // Bytes after an answer begin the next request; without any, a kept-alive connection is
        // closed after a while. Counted like the rest, so a stall of our own never closes one
        // whose next request is waiting unread.
        if (progressed) watch.phase = "headers";
        else if ((watch.idleMs += elapsed) >= this.limits.keepAliveTimeoutMs) {
          this.watches.delete(socket);
          socket.destroy();
        }
        continue;
      }
      if (watch.phase === "ours" || progressed) continue;
      watch.requestMs += elapsed;
      if (watch.phase === "headers") watch.headersMs += elapsed;
      if (watch.phase === "headers" && (watch.headersMs >= this.limits.headersTimeoutMs || watch.requestMs >= this.limits.requestTimeoutMs)) {
        this.watches.delete(socket);
        socket.once("finish", () => socket.destroy());
        socket.end(HEADERS_TIMED_OUT);
      } else if (watch.phase === "body" && watch.requestMs >= this.limits.requestTimeoutMs) {
        const onTimeout = watch.onBodyTimeout;
        watch.phase = "ours";
        onTimeout?.();
      }
    }
  }
}
