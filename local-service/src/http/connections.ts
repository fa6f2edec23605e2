// Open connections, oldest activity first. Past the limit, a new connection closes the one that has
// waited longest without being answered (idle keep-alive, or still sending its request), so clients
// that open many connections and trickle bytes cannot keep others out; a request being handled is
// never closed.
import type { Server } from "node:http";
import type { Socket } from "node:net";

type State = "waiting" | "handling";

export class Connections {
  private readonly open = new Map<Socket, State>();
  private readonly limit: number;
  /** How many connections were closed to make room (for tests). */
  evicted = 0;

  constructor(limit: number) {
    this.limit = limit;
  }

  attach(server: Server): void {
    server.on("connection", (socket: Socket) => {
      this.open.set(socket, "waiting");
      socket.once("close", () => this.open.delete(socket));
      if (this.open.size > this.limit) this.evictOne(socket);
    });
  }

  get size(): number {
    return this.open.size;
  }

  /** The request on this socket is complete and being answered. */
  handling(socket: Socket): void {
    this.move(socket, "handling");
  }

  /** The answer went out; the connection waits for the next request. */
  waiting(socket: Socket): void {
    this.move(socket, "waiting");
  }

  // Re-inserting keeps the map ordered by last change, oldest first.
  private move(socket: Socket, state: State): void {
    if (!this.open.has(socket)) return;
    this.open.delete(socket);
    this.open.set(socket, state);
  }

  private evictOne(newcomer: Socket): void {
    for (const [socket, state] of this.open) {
      if (socket === newcomer || state === "handling") continue;
      this.open.delete(socket);
      this.evicted++;
      socket.destroy();
      return;
    }
    // Every other connection is being answered: the newcomer waits its turn elsewhere.
    this.open.delete(newcomer);
    newcomer.destroy();
  }
}
