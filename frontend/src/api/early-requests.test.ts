import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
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
  delete window.__TROVENA_EARLY_DESKTOP__;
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

  describe("in the desktop app, sent through the bridge", () => {
    const hostAnswer = (status: number, body: string) => ({ status, status_text: "", url: `${API}/user`, response_url: "", response_type: "basic", headers: {}, body });
    const recent = JSON.stringify({ query: { page: 1, per_page: 6 } });

    it("serve the first request of the same method, path and body only; the rest go to the host", async () => {
      window.__TROVENA_EARLY_DESKTOP__ = {
        "GET /user": Promise.resolve(hostAnswer(200, '{"from":"document"}')),
        [`POST /databases/5/items/search ${recent}`]: Promise.resolve(hostAnswer(200, '{"from":"document search"}')),
      };
      const bridge = installShellBridge(async (command) =>
        command === "get_backend_origin" ? DEFAULT_BACKEND_ORIGIN : hostAnswer(200, '{"from":"host"}'),
      );
      const search = (query: object) => apiRequest("/databases/5/items/search", { method: "POST", body: { query } });
      expect(await apiRequest("/user")).toStrictEqual({ from: "document" });
      expect(await apiRequest("/user")).toStrictEqual({ from: "host" });
      expect(await search({ page: 1, per_page: 5 })).toStrictEqual({ from: "host" });
      expect(await search({ page: 1, per_page: 6 })).toStrictEqual({ from: "document search" });
      expect(await apiRequest("/user", { method: "PATCH", body: {} })).toStrictEqual({ from: "host" });
      const sent = vi.mocked(bridge.invoke).mock.calls.filter(([command]) => command === "desktop_api_request");
      expect(sent).toHaveLength(3);
    });

    it("fail as the host's own answer would: its refusal, or its error text unwrapped", async () => {
      window.__TROVENA_EARLY_DESKTOP__ = {
        "GET /user": Promise.reject(new Error("Could not reach the server.")),
        "GET /databases": Promise.resolve(hostAnswer(401, '{"error":{"code":"unauthorized","description":"Sign in."}}')),
      };
      installShellBridge(async () => DEFAULT_BACKEND_ORIGIN);
      const offline = await apiRequest("/user").catch((error: unknown) => error);
      expect(offline).toBeInstanceOf(ApiNetworkError);
      expect((offline as ApiNetworkError).originalError).toBe("Could not reach the server.");
      const signedOut = await apiRequest("/databases").catch((error: unknown) => error);
      expect(signedOut).toBeInstanceOf(ApiError);
      expect((signedOut as ApiError).status).toBe(401);
    });

    it("go out before the page knows the origin, which names the address in what is reported", async () => {
      let origin!: (value: string) => void;
      const bridge = installShellBridge((command) =>
        command === "get_backend_origin" ? new Promise((resolve) => (origin = resolve)) : Promise.resolve(hostAnswer(500, "oops")),
      );
      const answer = apiRequest("/stats").catch((error: unknown) => error);
      await vi.waitFor(() => expect(vi.mocked(bridge.invoke).mock.calls.map(([command]) => command)).toContain("desktop_api_request"));
      origin("https://inventory.example.test");
      const failure = await answer;
      expect(failure).toBeInstanceOf(ApiError);
      expect((failure as ApiError).requestUrl).toBe("https://inventory.example.test/api/v1/stats");
    });
  });
});
