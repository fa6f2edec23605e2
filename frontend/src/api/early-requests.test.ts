import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { recordFetch } from "@/test/fetch-recorder";
import { installShellBridge, removeShellBridge } from "@/test/shell-bridge";
import { apiRequest } from "./client";
import { ApiError, ApiNetworkError } from "./errors";
import { resetOriginStoreForTests } from "./origin";
import { DEFAULT_BACKEND_ORIGIN } from "./settings";

const API = `${DEFAULT_BACKEND_ORIGIN}/api/v1`;

beforeEach(() => resetOriginStoreForTests());
afterEach(() => {
  delete window.__TROVENA_EARLY__;
  removeShellBridge();
});

describe("answers the entry document asked for", () => {
  it("serve the first GET of the same address only; later ones and other requests go to the network", async () => {
    window.__TROVENA_EARLY__ = { [`GET ${API}/user`]: Promise.resolve(Response.json({ from: "document" })) };
    const service = recordFetch(() => Response.json({ from: "network" }));
    expect(await apiRequest("/user")).toStrictEqual({ from: "document" });
    expect(service.requests).toStrictEqual([]);
    expect(await apiRequest("/user")).toStrictEqual({ from: "network" });
    expect(await apiRequest("/databases")).toStrictEqual({ from: "network" });
    expect(service.requests.map((request) => request.url)).toStrictEqual([`${API}/user`, `${API}/databases`]);
  });

  it("are never taken by a write to the same address", async () => {
    window.__TROVENA_EARLY__ = { [`GET ${API}/user`]: Promise.resolve(Response.json({ from: "document" })) };
    const service = recordFetch(() => Response.json({ from: "network" }));
    expect(await apiRequest("/user", { method: "PATCH", body: { name: "Ada" } })).toStrictEqual({ from: "network" });
    expect(service.requests.map((request) => request.method)).toStrictEqual(["PATCH"]);
    expect(await apiRequest("/user")).toStrictEqual({ from: "document" });
  });

  it("serve a request with a body only when method, address and body are the same", async () => {
    const recent = JSON.stringify({ query: { page: 1, per_page: 6 } });
    window.__TROVENA_EARLY__ = { [`POST ${API}/databases/5/items/search ${recent}`]: Promise.resolve(Response.json({ from: "document" })) };
    const service = recordFetch(() => Response.json({ from: "network" }));
    const search = (query: object, db = 5) => apiRequest(`/databases/${db}/items/search`, { method: "POST", body: { query } });
    expect(await search({ page: 1, per_page: 5 })).toStrictEqual({ from: "network" });
    expect(await search({ page: 1, per_page: 6 }, 6)).toStrictEqual({ from: "network" });
    expect(await apiRequest("/databases/5/items/search")).toStrictEqual({ from: "network" });
    expect(await search({ page: 1, per_page: 6 })).toStrictEqual({ from: "document" });
    expect(await search({ page: 1, per_page: 6 })).toStrictEqual({ from: "network" });
    expect(service.requests).toHaveLength(4);
  });

  it("fail as the request itself would", async () => {
    window.__TROVENA_EARLY__ = {
      [`GET ${API}/user`]: Promise.reject(new TypeError("Failed to fetch")),
      [`GET ${API}/databases`]: Promise.resolve(Response.json({ error: { code: "unauthorized" } }, { status: 401 })),
    };
    recordFetch();
    const offline = await apiRequest("/user").catch((error: unknown) => error);
    expect(offline).toBeInstanceOf(ApiNetworkError);
    expect((offline as ApiNetworkError).requestUrl).toBe(`${API}/user`);
    const signedOut = await apiRequest("/databases").catch((error: unknown) => error);
    expect(signedOut).toBeInstanceOf(ApiError);
    expect((signedOut as ApiError).status).toBe(401);
  });

  it("are left alone in the desktop app, whose requests go through the host", async () => {
    window.__TROVENA_EARLY__ = { [`GET ${API}/user`]: Promise.resolve(Response.json({ from: "document" })) };
    installShellBridge(async (command) => {
      if (command === "get_backend_origin") return DEFAULT_BACKEND_ORIGIN;
      return { status: 200, status_text: "OK", url: `${API}/user`, response_url: "", response_type: "basic", headers: {}, body: '{"from":"host"}' };
    });
    expect(await apiRequest("/user")).toStrictEqual({ from: "host" });
  });
});
