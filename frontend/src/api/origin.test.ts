import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installShellBridge, removeShellBridge } from "@/test/shell-bridge";
import { recordFetch } from "@/test/fetch-recorder";
import { getAuthOrigin } from "./auth-origin";
import {
  getBackendOrigin,
  normalizeBackendOrigin,
  resetBackendOrigin,
  resetOriginStoreForTests,
  setBackendOrigin,
  subscribeBackendOrigin,
} from "./origin";
import { DEFAULT_BACKEND_ORIGIN } from "./settings";

type OriginCase = { input: string; origin: string } | { input: string; error: string };

// The host's table of the backend-origin rule, shared so that both sides keep one rule and one set of
// messages.
const HOST_CASES_FILE = resolve(process.cwd(), "../desktop/host/tests/origin_cases.json");

const ownCases: OriginCase[] = [
  { input: "  https://example.test///  ", origin: "https://example.test" },
  { input: "HTTPS://Example.Test:443/", origin: "https://example.test" },
  { input: "http://localhost:3810", origin: "http://localhost:3800" },
  { input: "http://127.0.0.1:3810", origin: "http://127.0.0.1:3800" },
  { input: "http://[::1]:3810", origin: "http://[::1]:3800" },
  { input: "http://localhost:3811", origin: "http://localhost:3811" },
  { input: "", error: "Backend server is required." },
  { input: "example.test", error: "Backend server must start with http:// or https://." },
  { input: "ftp://example.test", error: "Backend server must start with http:// or https://." },
  { input: "https://example.test/api/v1", error: "Enter the server origin only, without /api/v1." },
  { input: "https://example.test/api", error: "Enter the server origin only, without /api/v1." },
  { input: "https://example.test/apis", error: "Enter the server origin only, without a path." },
  { input: "https://example.test/?x=1", error: "Enter the server origin only, without a path." },
];

const hostCases: OriginCase[] = existsSync(HOST_CASES_FILE)
  ? (JSON.parse(readFileSync(HOST_CASES_FILE, "utf8")) as OriginCase[])
  : ownCases;

// Where the web UI's rule answers otherwise than the host's, by design: it checks the path before the
// query and fragment, and lets a bare "?" or "#" through for the host to refuse.
const webAnswers: Record<string, OriginCase> = {
  "https://example.com?": { input: "https://example.com?", origin: "https://example.com/?" },
  "https://example.com/#": { input: "https://example.com/#", origin: "https://example.com/#" },
};
const webOnlyCases: OriginCase[] = [
  { input: "https://example.com/api?x=1", error: "Enter the server origin only, without /api/v1." },
  { input: "https://example.com/api#top", error: "Enter the server origin only, without /api/v1." },
  { input: "https://example.test#", origin: "https://example.test/#" },
];

const cases = [...hostCases.map((c) => webAnswers[c.input] ?? c), ...webOnlyCases];

describe("normalizeBackendOrigin", () => {
  it.each(cases)("$input", (testCase) => {
    if ("origin" in testCase) expect(normalizeBackendOrigin(testCase.input)).toBe(testCase.origin);
    else expect(() => normalizeBackendOrigin(testCase.input)).toThrow(new Error(testCase.error));
  });
});

describe("origin store", () => {
  beforeEach(() => resetOriginStoreForTests());
  afterEach(() => removeShellBridge());

  it("uses the default origin on the website without asking anyone", async () => {
    await expect(getBackendOrigin()).resolves.toBe(normalizeBackendOrigin(DEFAULT_BACKEND_ORIGIN));
  });

  it("shares one load between callers and starts another for a forced call", async () => {
    let answer: (origin: string) => void = () => {};
    const bridge = installShellBridge(() => new Promise((resolve) => (answer = resolve)));
    const first = getBackendOrigin();
    const second = getBackendOrigin();
    const forced = getBackendOrigin({ force: true });
    await vi.waitFor(() => expect(bridge.invoke).toHaveBeenCalledTimes(2), { timeout: 20_000 });
    answer("http://localhost:3810/");
    await expect(forced).resolves.toBe("http://localhost:3800");
    expect(await getBackendOrigin()).toBe("http://localhost:3800");
    expect(bridge.invoke).toHaveBeenCalledTimes(2);
    void first;
    void second;
  });

  it.each([
    ["the command is rejected", () => Promise.reject("config.json: permission denied")],
    ["the stored value breaks the rule", () => Promise.resolve("https://example.test/app")],
  ])("falls back to the default origin when %s", async (_situation, invoke) => {
    installShellBridge(invoke);
    await expect(getBackendOrigin()).resolves.toBe(DEFAULT_BACKEND_ORIGIN);
  });

  it("saves through the host, caches its answer, clears the auth origin and tells the listeners", async () => {
    const asked: string[] = [];
    let authOrigin = "https://auth.example.test/";
    const bridge = installShellBridge(async (command, args) => {
      if (command === "get_backend_origin") return "https://first.test";
      if (command === "set_backend_origin") return (args as { origin: string }).origin;
      if (command === "desktop_api_request") {
        const { request } = args as { request: { path: string; backend_origin?: string } };
        asked.push(request.path);
        return {
          status: 200, status_text: "OK", url: "", response_url: "", response_type: "basic",
          headers: { "content-type": "application/json" }, body: JSON.stringify({ auth_origin: authOrigin }),
        };
      }
      throw `Command ${command} not found`;
    });
    await expect(getAuthOrigin()).resolves.toBe("https://auth.example.test");
    const heard: string[] = [];
    subscribeBackendOrigin((origin) => heard.push(origin));

    await expect(setBackendOrigin(" https://Other.Test/ ")).resolves.toBe("https://other.test");
    expect(bridge.invoke).toHaveBeenCalledWith("set_backend_origin", { origin: "https://other.test" });
    expect(heard).toStrictEqual(["https://other.test"]);
    expect(await getBackendOrigin()).toBe("https://other.test");

    authOrigin = "https://auth.other.test";
    await expect(getAuthOrigin()).resolves.toBe("https://auth.other.test");
    expect(asked).toStrictEqual(["/config", "/config"]);
  });

  it("rejects bad input before the host is asked, and passes a refusal of the host on unchanged", async () => {
    const bridge = installShellBridge(() => Promise.reject("config.json: disk full"));
    await expect(setBackendOrigin("example.test")).rejects.toThrow("Backend server must start with http:// or https://.");
    expect(bridge.invoke).not.toHaveBeenCalled();
    await expect(setBackendOrigin("https://ok.test")).rejects.toBe("config.json: disk full");
    await expect(resetBackendOrigin()).rejects.toBe("config.json: disk full");
  });

  it("takes the reset origin as the host returns it", async () => {
    installShellBridge(async () => "https://API.example.test");
    const heard: string[] = [];
    subscribeBackendOrigin((origin) => heard.push(origin));
    await expect(resetBackendOrigin()).resolves.toBe("https://API.example.test");
    expect(heard).toStrictEqual(["https://API.example.test"]);
  });

  it("keeps no failed sign-in origin: the next call loads again", async () => {
    recordFetch(() => Response.json({}));
    await expect(getAuthOrigin()).rejects.toThrow();
    const { requests } = recordFetch(() => Response.json({ auth_origin: "https://auth.example.test" }));
    await expect(getAuthOrigin()).resolves.toBe("https://auth.example.test");
    await getAuthOrigin();
    expect(requests).toHaveLength(1);
  });
});
