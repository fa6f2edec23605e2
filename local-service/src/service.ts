// One running service: its settings, state, routes and the sign-ins in progress.
import http from "node:http";
import type { AddressInfo } from "node:net";
import { SignInCodes } from "./auth/sign-in.ts";
import { TestControl } from "./control.ts";
import { Connections } from "./http/connections.ts";
import { Deadlines } from "./http/deadlines.ts";
import type { Limits } from "./http/limits.ts";
import { handleRequest } from "./http/server.ts";
import { Slots } from "./http/slots.ts";
import { Router } from "./http/router.ts";
import { checkHost, defaultOptions, type ServiceOptions } from "./options.ts";
import { ExportWorker } from "./exports/worker.ts";
import { Outbox } from "./outbox.ts";
import { routesFor } from "./resources/index.ts";
import { seedStore } from "./store/seeds.ts";
import { Store } from "./store/store.ts";

export interface PasskeyChallenge {
  user_id: number;
  challenge: string;
  expires_at: number;
}

export class Service {
  readonly options: ServiceOptions;
  readonly store: Store;
  readonly router: Router;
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
    this.store = Store.open(options.dataDir, (store) => this.seed(store), options.fresh);
    this.router = new Router([...routesFor(options), ...options.extraRoutes]);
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

export interface RunningService {
  service: Service;
  /** http://host:port of the listening socket. */
  url: string;
  close(): Promise<void>;
}

export async function startService(overrides: Partial<Omit<ServiceOptions, "limits">> & { limits?: Partial<Limits> } = {}): Promise<RunningService> {
  const options = defaultOptions(overrides as Partial<ServiceOptions>);
  const limits = options.limits;
  checkHost(options);
  const service = new Service(options);
  const server = http.createServer(
    {
      keepAliveTimeout: limits.keepAliveTimeoutMs,
      // Node's own deadlines count time a request waits behind our work; ours count the client's.
      headersTimeout: 0,
      requestTimeout: 0,
    },
    (req, res) => {
    handleRequest(service, req, res).catch((error: unknown) => {
      // Only writing the answer itself can fail here (a forced header that is not allowed, a socket gone).
      console.error("local-service: could not answer:", error);
      res.destroy();
    });
    },
  );
  service.connections.attach(server);
  service.deadlines.attach(server);
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(service.options.port, service.options.host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const address = server.address() as AddressInfo;
  const host = address.family === "IPv6" ? `[${address.address}]` : address.address;
  service.origin = `http://${host}:${address.port}`;
  return {
    service,
    url: service.origin,
    close: () =>
      new Promise<void>((resolve) => {
        server.close(() => {
          service.store.close();
          resolve();
        });
        server.closeAllConnections();
      }),
  };
}
