// One running service: its settings, state and the sign-ins in progress. What a handler reaches
// through `ctx.service`; the server and its routes sit above it (service.ts).
import { SignInCodes } from "./auth/sign-in-codes.ts";
import { TestControl } from "./control.ts";
import { ExportWorker } from "./exports/worker.ts";
import { Connections } from "./http/connections.ts";
import { Deadlines } from "./http/deadlines.ts";
import { Slots } from "./http/slots.ts";
import type { ServiceOptions } from "./options.ts";
import { Outbox } from "./outbox.ts";
import { openStore } from "./store/open-store.ts";
import { seedStore } from "./store/seeds.ts";
import type { Store } from "./store/store.ts";

export interface PasskeyChallenge {
  user_id: number;
  challenge: string;
  expires_at: number;
}

export class Service {
  readonly options: ServiceOptions;
  readonly store: Store;
  readonly codes: SignInCodes;
  readonly passkeyChallenges = new Map<string, PasskeyChallenge>();
  readonly control: TestControl | null;
  /** Bodies above LIMITS.largeBodyBytes being read or answered. */
  readonly largeBodies: Slots;
  readonly connections: Connections;
  readonly deadlines: Deadlines;
  /** Mail the service sends (kept in memory). */
  readonly outbox: Outbox;
  readonly exportWorker: ExportWorker;
  /** The origin the service listens on, known once it listens. */
  origin = "";
  /** A time the clock stands at (test control); null follows the configured clock. */
  private clockMs: number | null = null;
  private readonly websiteOrigins: Set<string>;

  constructor(options: ServiceOptions) {
    this.options = options;
    this.store = openStore(options.dataDir, (store) => this.seed(store), options.fresh);
    this.codes = new SignInCodes(this);
    this.control = options.testControl ? new TestControl() : null;
    this.websiteOrigins = new Set(options.websiteOrigins);
    this.largeBodies = new Slots(options.limits.concurrentLargeBodies);
    this.connections = new Connections(options.limits.maxConnections);
    this.deadlines = new Deadlines(options.limits);
    this.outbox = new Outbox(!options.logRequests);
    this.exportWorker = new ExportWorker(this);
    this.exportWorker.resume();
  }

  /** Writes the configured seed into the (empty) store. */
  seed(store: Store): void {
    seedStore(store, this.options.seed, this.nowSeconds());
  }

  now(): number {
    return this.clockMs ?? this.options.now();
  }

  nowSeconds(): number {
    return Math.floor(this.now() / 1000);
  }

  /** Stops the clock at a time, or with null lets it follow the configured clock again. */
  setClock(ms: number | null): void {
    this.clockMs = ms;
  }

  /** The origin of the sign-in pages, as GET /config names it. */
  authOrigin(): string {
    return this.options.publicOrigin ?? this.origin;
  }

  isWebsiteOrigin(origin: string): boolean {
    return this.websiteOrigins.has(origin);
  }

  /** Back to the seeded state and the configured clock, with nothing in flight (test control). */
  reset(): void {
    this.clockMs = null;
    this.store.transaction(() => {
      this.store.clear();
      this.seed(this.store);
    });
    this.codes.clear();
    this.passkeyChallenges.clear();
    this.control?.clear();
    this.outbox.clear();
    this.exportWorker.clear();
  }
}
