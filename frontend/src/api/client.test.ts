import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installShellBridge, removeShellBridge } from "@/test/shell-bridge";
import { recordFetch } from "@/test/fetch-recorder";
import { apiRequest, EncodedJson } from "./client";
import { ApiError, ApiNetworkError, errorText, serviceErrorText } from "./errors";
import { resetOriginStoreForTests } from "./origin";
import { DEFAULT_BACKEND_ORIGIN } from "./settings";
import { invokeShell } from "./shell";

const requestUrl = `${DEFAULT_BACKEND_ORIGIN}/api/v1/things`;
const longText = "é".repeat(300) + "x".repeat(300);

interface Answer {
  status: number;
  body: string;
  statusText?: string;
}

type Outcome =
  | { value: unknown }
  | { error: { code: string; message: string; status: number; detail?: unknown } };

const outcomes: [string, Answer, Outcome][] = [
  ["204 even with a body", { status: 204, body: "ignored" }, { value: undefined }],
  ["200 with an empty body", { status: 200, body: "" }, { value: null }],
  ["200 with the JSON value null", { status: 200, body: "null" }, { value: null }],
  ["200 with an object", { status: 200, body: '{"a":[1]}' }, { value: { a: [1] } }],
  ["200 with an HTML page", { status: 200, body: "<!doctype html><p>hi</p>" }, {
    error: {
      status: 200, code: "invalid_response", message: "The API returned a response that wasn't valid JSON.",
      detail: { response_body: "<!doctype html><p>hi</p>" },
    },
  }],
  ["500 with a long plain-text body", { status: 500, body: longText, statusText: "Internal Server Error" }, {
    error: {
      status: 500, code: "unknown_error", message: "Request failed with status 500.",
      detail: { response_body: longText.slice(0, 500) },
    },
  }],
  ["500 with an empty body", { status: 500, body: "" }, {
    error: { status: 500, code: "unknown_error", message: "Request failed with status 500.", detail: undefined },
  }],
  ["401 whose error member is a string", { status: 401, body: '{"error":"nope"}' }, {
    error: {
      status: 401, code: "unknown_error", message: "Request failed with status 401.",
      detail: { response_body: '{"error":"nope"}' },
    },
  }],
  ["422 with the service's error and a detail message", {
    status: 422,
    body: JSON.stringify({ error: { code: "invalid", description: "Invalid.", detail: { message: "Name is taken." } } }),
  }, { error: { status: 422, code: "invalid", message: "Name is taken.", detail: { message: "Name is taken." } } }],
  ["403 with the service's error and a description only", {
    status: 403, body: JSON.stringify({ error: { code: "invalid_access_token", description: "Sign in again." } }),
  }, { error: { status: 403, code: "invalid_access_token", message: "Sign in again.", detail: undefined } }],
  ["404 with the service's error and a code only", {
    status: 404, body: JSON.stringify({ error: { code: "not_found", detail: { message: "" } } }),
  }, { error: { status: 404, code: "not_found", message: "not_found", detail: { message: "" } } }],
];

async function expectOutcome(request: Promise<unknown>, outcome: Outcome) {
  if ("value" in outcome) {
    await expect(request).resolves.toStrictEqual(outcome.value);
    return;
  }
  const error = await request.then(
    () => expect.fail("resolved"),
    (thrown: unknown) => thrown,
  );
  expect(error).toBeInstanceOf(ApiError);
  const apiError = error as ApiError;
  expect(apiError.name).toBe("ApiError");
  expect(apiError.status).toBe(outcome.error.status);
  expect(apiError.code).toBe(outcome.error.code);
  expect(apiError.message).toBe(outcome.error.message);
  expect(apiError.detail).toStrictEqual(outcome.error.detail);
  expect(apiError.requestUrl).toBe(requestUrl);
}

beforeEach(() => resetOriginStoreForTests());
afterEach(() => removeShellBridge());

describe("apiRequest on the website", () => {
  it.each(outcomes)("%s", async (_name, answer, outcome) => {
    recordFetch(() => new Response(answer.status === 204 ? null : answer.body, { status: answer.status }));
    await expectOutcome(apiRequest("/things"), outcome);
  });

  it("sends JSON with cookies, and the body only when one is given", async () => {
    const { requests } = recordFetch(() => new Response(null, { status: 204 }));
    await apiRequest("/things", { method: "POST", body: null });
    await apiRequest("/things", { method: "DELETE" });
    expect(requests.map((r) => [r.method, r.body, r.headers["content-type"], r.credentials])).toStrictEqual([
      ["POST", "null", "application/json", "include"],
      ["DELETE", undefined, undefined, "include"],
    ]);
  });

  it("sends an encoded JSON body as the blob itself, typed as JSON", async () => {
    const { fetchStub } = recordFetch(() => new Response(null, { status: 204 }));
    const text = new Blob(['{"file":{"data":"QQ=="}}']);
    await apiRequest("/things", { method: "POST", body: new EncodedJson(text) });
    const init = fetchStub.mock.calls[0]![1]!;
    expect(init.body).toBe(text);
    expect(new Headers(init.headers).get("content-type")).toBe("application/json");
  });

  it("turns a rejected fetch into an ApiNetworkError with the browser's message", async () => {
    const failure = new TypeError("Failed to fetch");
    recordFetch(() => {
      throw failure;
    });
    const error = await apiRequest("/things").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiNetworkError);
    expect(error).toMatchObject({ name: "ApiNetworkError", message: "Failed to fetch", requestUrl, originalError: failure });
  });

  it("passes an error while reading the body on unwrapped", async () => {
    const broken = new Error("stream broke");
    recordFetch(() => ({ status: 200, statusText: "OK", url: "", type: "cors", text: () => Promise.reject(broken) }) as unknown as Response);
    await expect(apiRequest("/things")).rejects.toBe(broken);
  });
});

describe("apiRequest in the desktop host", () => {
  function answerWith(answer: Answer, calls: unknown[] = []) {
    installShellBridge(async (command, args) => {
      if (command === "get_backend_origin") return DEFAULT_BACKEND_ORIGIN;
      calls.push([command, args]);
      return {
        status: answer.status, status_text: answer.statusText ?? "", url: requestUrl, response_url: "",
        response_type: "basic", headers: {}, body: answer.body,
      };
    });
  }

  it.each(outcomes)("%s", async (_name, answer, outcome) => {
    answerWith(answer);
    await expectOutcome(apiRequest("/things"), outcome);
  });

  it("sends method, path and body through desktop_api_request, leaving out what was not given", async () => {
    const calls: unknown[] = [];
    answerWith({ status: 204, body: "" }, calls);
    await apiRequest("/things", { method: "PATCH", body: { properties: { name: "A" } } });
    await apiRequest("/things");
    expect(calls).toStrictEqual([
      ["desktop_api_request", { request: { method: "PATCH", path: "/things", body: { properties: { name: "A" } } } }],
      ["desktop_api_request", { request: { method: "GET", path: "/things" } }],
    ]);
  });

  it("hands the host an encoded JSON body as the JSON value it holds", async () => {
    const calls: unknown[] = [];
    answerWith({ status: 204, body: "" }, calls);
    await apiRequest("/things", { method: "POST", body: new EncodedJson(new Blob(['{"file":{"data":"QQ=="}}'])) });
    expect(calls).toStrictEqual([["desktop_api_request", { request: { method: "POST", path: "/things", body: { file: { data: "QQ==" } } } }]]);
  });

  it.each([
    ["a transport error string", "timed out: connect (https://api.example.test/api/v1/things)"],
    ["an empty string", ""],
  ])("makes a rejection with %s the exact message of an ApiNetworkError", async (_name, reason) => {
    installShellBridge(async (command) => {
      if (command === "get_backend_origin") return DEFAULT_BACKEND_ORIGIN;
      throw reason;
    });
    const error = await apiRequest("/things").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiNetworkError);
    expect((error as ApiNetworkError).message).toBe(reason);
    expect((error as ApiNetworkError).originalError).toBe(reason);
  });

  it("reads the answer's facts: response URL, reason phrase and response type", async () => {
    installShellBridge(async (command) => {
      if (command === "get_backend_origin") return DEFAULT_BACKEND_ORIGIN;
      return {
        status: 500, status_text: "Internal Server Error", url: requestUrl, response_url: `${requestUrl}?moved=1`,
        response_type: "basic", headers: { "content-type": "text/plain" }, body: "down",
      };
    });
    await expect(apiRequest("/things")).rejects.toMatchObject({
      statusText: "Internal Server Error",
      responseUrl: `${requestUrl}?moved=1`,
      responseType: "basic",
    });
  });
});

describe("invokeShell", () => {
  it.each([
    ["a plain string", "Command nope not found"],
    ["an Error, as a web view rejects", new Error("Command nope not found")],
  ])("rejects with the host's plain string when the bridge rejects with %s", async (_name, reason) => {
    installShellBridge(() => Promise.reject(reason));
    await expect(invokeShell("nope")).rejects.toBe("Command nope not found");
  });

  it("calls the command by name with its arguments and resolves with its result", async () => {
    const bridge = installShellBridge(async () => "https://api.example.test");
    await expect(invokeShell("set_backend_origin", { origin: "https://api.example.test" })).resolves.toBe(
      "https://api.example.test",
    );
    expect(bridge.invoke).toHaveBeenCalledWith("set_backend_origin", { origin: "https://api.example.test" });
  });
});

describe("errorText and serviceErrorText", () => {
  const facts = { status: 422, statusText: "", requestUrl, responseType: "cors" };
  const withDetails = new ApiError({ code: "invalid", detail: { details: ["Name is taken", "Prefix is too long"] } }, facts);
  const withEmptyDetails = new ApiError({ code: "invalid", detail: { details: [] } }, facts);
  const withMessage = new ApiError({ code: "invalid", description: "Invalid." }, facts);
  const network = new ApiNetworkError(requestUrl, "connection refused");

  it.each([
    ["an ApiError with details", withDetails, "Name is taken, Prefix is too long", "Name is taken, Prefix is too long"],
    ["an ApiError with an empty details list", withEmptyDetails, "", ""],
    ["an ApiError without details", withMessage, "Invalid.", "Invalid."],
    ["an ApiNetworkError", network, "connection refused", "Couldn't save."],
    ["a validation error of the screen", new Error("Name is required."), "Name is required.", "Couldn't save."],
    ["a thrown string", "boom", "Couldn't save.", "Couldn't save."],
  ])("%s", (_name, error, expectedErrorText, expectedServiceText) => {
    expect(errorText(error, "Couldn't save.")).toBe(expectedErrorText);
    expect(serviceErrorText(error, "Couldn't save.")).toBe(expectedServiceText);
  });

  it.each([
    ["an error with a message", new TypeError("Failed to fetch"), "Failed to fetch"],
    ["an error without a message", new Error(""), "Network request failed."],
    ["a string", "refused", "refused"],
    ["anything else", { reason: 1 }, "Network request failed."],
  ])("ApiNetworkError message from %s", (_name, original, message) => {
    expect(new ApiNetworkError(requestUrl, original).message).toBe(message);
  });
});
