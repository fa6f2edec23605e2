import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { testBackendConnection } from "./connection-test";

const URL_LINE = "URL: https://api.example.test/api/v1/user";

interface Answer {
  status: number;
  status_text?: string;
  content_type?: string;
  body?: string;
  response_url?: string;
}

function answering(answer: Answer) {
  return installFakeShell({
    desktop_api_request: () => ({
      status: answer.status,
      status_text: answer.status_text ?? "",
      url: "https://api.example.test/api/v1/user",
      response_url: answer.response_url ?? "",
      response_type: "basic",
      headers: answer.content_type === undefined ? {} : { "content-type": answer.content_type },
      body: answer.body ?? "",
    }),
  });
}

const html = `<!doctype html>\n<html>\n  <body>${"word ".repeat(300)}</body>\n</html>`;

afterEach(removeFakeShell);

describe("backend server test", () => {
  it.each<[string, Answer, "success" | "error", string, string[]]>([
    [
      "401 with a JSON error body: reached, sign in",
      { status: 401, status_text: "Unauthorized", content_type: "application/json", body: '{"error":{"code":"not_authenticated"}}' },
      "success",
      "Server reached (HTTP 401 Unauthorized). Sign in to continue.",
      [URL_LINE, "Status: HTTP 401 Unauthorized", "Response type: basic", "Content-Type: application/json", 'Body: {"error":{"code":"not_authenticated"}}'],
    ],
    [
      "403 without a reason phrase",
      { status: 403, content_type: "application/json", body: "" },
      "success",
      "Server reached (HTTP 403). Sign in to continue.",
      [URL_LINE, "Status: HTTP 403", "Response type: basic", "Content-Type: application/json", "Body: <empty>"],
    ],
    [
      "200 JSON: the session is valid, and the body is not listed",
      { status: 200, status_text: "OK", content_type: "Application/JSON; charset=utf-8", body: '{"user":{}}' },
      "success",
      "Server reached (HTTP 200 OK) and your session is valid.",
      [URL_LINE, "Status: HTTP 200 OK", "Response type: basic", "Content-Type: Application/JSON; charset=utf-8"],
    ],
    [
      "200 HTML page: not the API, body cut to 800 characters with its white space folded",
      { status: 200, status_text: "OK", content_type: "text/html", body: html },
      "error",
      "Server responded with HTTP 200 OK, but it was not a JSON API response.",
      [URL_LINE, "Status: HTTP 200 OK", "Response type: basic", "Content-Type: text/html", `Body: ${html.trim().replace(/\s+/g, " ").slice(0, 800)}`],
    ],
    [
      "200 without a content type, redirected",
      { status: 200, body: "{}", response_url: "https://login.example.test/user" },
      "error",
      "Server responded with HTTP 200, but it was not a JSON API response.",
      [URL_LINE, "Response URL: https://login.example.test/user", "Status: HTTP 200", "Response type: basic", "Content-Type: <missing>", "Redirected: yes", "Body: {}"],
    ],
    [
      "a content type that only contains the word as part of another",
      { status: 200, content_type: "application/jsonx", body: "{}" },
      "error",
      "Server responded with HTTP 200, but it was not a JSON API response.",
      [URL_LINE, "Status: HTTP 200", "Response type: basic", "Content-Type: application/jsonx", "Body: {}"],
    ],
    [
      "502 with a JSON body",
      { status: 502, status_text: "Bad Gateway", content_type: "application/json", body: ' {"error": \n {"code": "down"}} ' },
      "error",
      "Backend test failed with HTTP 502 Bad Gateway.",
      [URL_LINE, "Status: HTTP 502 Bad Gateway", "Response type: basic", "Content-Type: application/json", 'Body: {"error": {"code": "down"}}'],
    ],
  ])("%s", async (_name, answer, status, message, details) => {
    const shell = answering(answer);
    await expect(testBackendConnection(" https://API.example.test/ ")).resolves.toStrictEqual({ status, message, details });
    expect(shell.calls).toStrictEqual([
      {
        command: "desktop_api_request",
        args: { request: { method: "GET", path: "/user", backend_origin: "https://api.example.test" } },
      },
    ]);
  });

  it("reports a typing mistake with the backend URL line and the general error type, without asking the host", async () => {
    const shell = installFakeShell({});
    await expect(testBackendConnection("api.example.test")).resolves.toStrictEqual({
      status: "error",
      message: "Couldn't reach that backend server.",
      details: ["Backend URL: api.example.test", "Error: Backend server must start with http:// or https://.", "Error type: Error"],
    });
    expect(shell.calls).toStrictEqual([]);
  });

  it.each([
    ["the host's error string", "timed out: connect (http://localhost:3800/api/v1/user)", "Error: timed out: connect (http://localhost:3800/api/v1/user)"],
    ["an empty rejection", "", "Error: Unknown fetch failure."],
  ])("reports a server it cannot reach with %s", async (_name, rejection, errorLine) => {
    installFakeShell({
      desktop_api_request: () => {
        throw rejection;
      },
    });
    await expect(testBackendConnection("http://localhost:3810")).resolves.toStrictEqual({
      status: "error",
      message: "Couldn't reach that backend server.",
      details: ["URL: http://localhost:3800/api/v1/user", errorLine],
    });
  });
});
