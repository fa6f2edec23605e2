// The top of the service: its state (service-state.ts) and routes on an HTTP server. Nothing below
// imports this file.
import http from "node:http";
import type { AddressInfo } from "node:net";
import type { Limits } from "./http/limits.ts";
import { Router, type RouteDef } from "./http/router.ts";
import { handleRequest } from "./http/server.ts";
import { checkHost, defaultOptions, type ServiceOptions } from "./options.ts";
import { routesFor } from "./resources/index.ts";
import { Service } from "./service-state.ts";

export type { Service };

export interface RunningService {
  service: Service;
  /** http://host:port of the listening socket. */
  url: string;
  close(): Promise<void>;
}

export type StartOptions = Partial<Omit<ServiceOptions, "limits">> & {
  limits?: Partial<Limits>;
  /** Routes added to the service's own (tests that need a route of their own). */
  extraRoutes?: RouteDef[];
};

export async function startService(overrides: StartOptions = {}): Promise<RunningService> {
  const { extraRoutes = [], ...rest } = overrides;
  const options = defaultOptions(rest as Partial<ServiceOptions>);
  const limits = options.limits;
  checkHost(options);
  const service = new Service(options);
  const router = new Router([...routesFor(options), ...extraRoutes]);
  const server = http.createServer(
    {
      // Node's own deadlines count time a request waits behind our work, and its keep-alive timer,
      // firing late on a busy machine, closes connections whose next request is already sent but
      // not yet read; ours (Deadlines) count only time spent waiting on the client.
      keepAliveTimeout: 0,
      headersTimeout: 0,
      requestTimeout: 0,
    },
    (req, res) => {
      handleRequest(service, router, req, res).catch((error: unknown) => {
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
    close: async () => {
      await new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
      // An export being built is finished and recorded first: it needs the store to the end.
      await service.exportWorker.stop();
      service.store.close();
    },
  };
}
