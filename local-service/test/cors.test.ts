import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, start, webCookie, WEBSITE } from "./helpers.ts";

describe("CORS for the website", () => {
  let running: RunningService;
  let cookie: string;
  before(async () => {
    running = await start();
    cookie = await webCookie(running.url, "ada@example.test");
  });
  after(() => running.close());

  const preflights: [string, string][] = [
    ["PATCH", "content-type"],
    ["DELETE", ""],
    ["POST", "content-type"],
  ];
  for (const [method, requestHeaders] of preflights) {
    test(`a preflight for ${method} from the website is allowed with credentials`, async () => {
      const answer = await call(running.url, "/api/v1/databases/5", {
        method: "OPTIONS",
        origin: WEBSITE,
        headers: { "access-control-request-method": method, ...(requestHeaders ? { "access-control-request-headers": requestHeaders } : {}) },
      });
      assert.equal(answer.status, 204);
      assert.equal(answer.headers.get("access-control-allow-origin"), WEBSITE);
      assert.equal(answer.headers.get("access-control-allow-credentials"), "true");
      assert.ok(answer.headers.get("access-control-allow-methods")?.split(", ").includes(method));
      assert.match(answer.headers.get("access-control-allow-headers") ?? "", /Content-Type/);
    });
  }

  test("a preflight from another origin is refused without CORS headers", async () => {
    const answer = await call(running.url, "/api/v1/user", {
      method: "OPTIONS",
      origin: "http://evil.test",
      headers: { "access-control-request-method": "PATCH" },
    });
    assertErrorBody(answer, 403, "origin_not_allowed");
    assert.equal(answer.headers.get("access-control-allow-origin"), null);
  });

  test("answers to the website echo its origin and allow credentials, errors included", async () => {
    for (const path of ["/api/v1/user", "/api/v1/databases/999999"]) {
      const answer = await call(running.url, path, { cookie, origin: WEBSITE });
      assert.equal(answer.headers.get("access-control-allow-origin"), WEBSITE, path);
      assert.equal(answer.headers.get("access-control-allow-credentials"), "true", path);
      assert.match(answer.headers.get("vary") ?? "", /Origin/, path);
    }
  });

  test("another site's page gets no CORS headers and cannot act with the user's cookie", async () => {
    const answer = await call(running.url, "/api/v1/databases", { method: "POST", cookie, origin: "http://evil.test", body: { properties: { name: "Stolen" } } });
    assertErrorBody(answer, 401, "not_authenticated");
    assert.equal(answer.headers.get("access-control-allow-origin"), null);
    const list = await call(running.url, "/api/v1/databases", { cookie, origin: WEBSITE });
    assert.ok(!list.json.databases.some((d: { name: string }) => d.name === "Stolen"));
  });
});
