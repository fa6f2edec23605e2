import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, desktopToken, start, type CallOptions } from "./helpers.ts";

describe("the error body", () => {
  let running: RunningService;
  let token: string;
  let editor: string;
  let home: number;
  before(async () => {
    running = await start();
    token = await desktopToken(running.url, "ada@example.test");
    editor = await desktopToken(running.url, "ben@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
  });
  after(() => running.close());

  const cases: [string, number, string, (t: { token: string; editor: string; home: number }) => [string, CallOptions]][] = [
    ["an unknown API route", 404, "not_found", ({ token }) => ["/api/v1/nothing/here", { token }]],
    ["an id that is not a decimal integer", 404, "not_found", ({ token }) => ["/api/v1/databases/abc", { method: "PATCH", token, body: {} }]],
    ["a path outside the API", 404, "not_found", () => ["/favicon.ico", {}]],
    ["a method the path does not take", 405, "method_not_allowed", ({ token }) => ["/api/v1/user", { method: "PUT", token }]],
    ["a body that is not JSON", 400, "invalid_json", ({ token }) => ["/api/v1/databases", { method: "POST", token, raw: "{name: 1", contentType: "application/json" }]],
    ["a body that is not declared as JSON", 415, "unsupported_media_type", ({ token }) => ["/api/v1/databases", { method: "POST", token, raw: '{"properties":{}}', contentType: "text/plain" }]],
    ["a body without its properties wrapper", 422, "validation_failed", ({ token }) => ["/api/v1/databases", { method: "POST", token, body: { name: "Flat" } }]],
    ["missing credentials", 401, "not_authenticated", () => ["/api/v1/databases", {}]],
    ["a revoked or unknown bearer token", 401, "invalid_access_token", () => ["/api/v1/databases", { token: "revoked" }]],
    ["an owner-only write by another member", 403, "forbidden", ({ editor, home }) => [`/api/v1/databases/${home}`, { method: "DELETE", token: editor }]],
    ["a release feed that is not configured", 404, "not_found", () => ["/desktop/latest.json", {}]],
  ];
  for (const [name, status, code, request] of cases) {
    test(`${name} answers ${status} ${code}`, async () => {
      const [path, options] = request({ token, editor, home });
      const answer = await call(running.url, path, options);
      assertErrorBody(answer, status, code);
      if (status === 405) assert.equal(answer.headers.get("allow"), "GET, PATCH");
    });
  }

  test("a validation error lists every problem in detail.details and joins them in detail.message", async () => {
    const answer = await call(running.url, `/api/v1/databases/${home}`, {
      method: "PATCH",
      token,
      body: { properties: { name: " ", first_item_number: 0, item_number_padding: 21, item_number_prefix: "X".repeat(21) } },
    });
    const error = assertErrorBody(answer, 422, "validation_failed");
    assert.deepEqual(error.detail.details, [
      "Name can't be blank.",
      "Item number prefix is too long (maximum is 20 characters).",
      "First item number must be at least 1.",
      "Item number digits must be at most 20.",
    ]);
    assert.equal(error.detail.message, error.detail.details.join(" "));
    assert.equal(running.service.store.databases.get(home)?.name, "Ada's home");
  });
});
