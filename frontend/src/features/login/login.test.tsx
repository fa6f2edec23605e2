import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { resetOriginStoreForTests } from "@/api/origin";
import { createQueryClient } from "@/app/query-client";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderRoutes } from "@/test/render-app";
import { AuthCallback, PKCE_STORAGE } from "./auth-callback";
import { leavePage } from "./leave-page";
import { LoginPage } from "./login-page";

vi.mock("./leave-page", () => ({ leavePage: vi.fn() }));

const API = `${__DEFAULT_BACKEND_ORIGIN__}/api/v1`;
const ada = { id: 1, name: "Ada", email: "ada@example.test" };

function openLogin(queryClient = createQueryClient()) {
  return renderRoutes(
    [
      { path: "/login", element: <LoginPage /> },
      { path: "/auth/callback", element: <AuthCallback /> },
      { path: "/databases", element: <p>database list</p> },
      { path: "/", element: <p>home</p> },
    ],
    "/login",
    queryClient,
  );
}

beforeEach(() => {
  resetOriginStoreForTests();
  sessionStorage.clear();
  vi.mocked(leavePage).mockClear();
});
afterEach(removeFakeShell);

describe("website sign-in", () => {
  function service(config: () => Response = () => Response.json({ auth_origin: "https://auth.example.test/" })) {
    return recordFetch((request: RecordedRequest) => {
      if (request.url === `${API}/config`) return config();
      return Response.json({ error: { code: "not_authenticated" } }, { status: 401 });
    });
  }

  it("leaves once for the service's sign-in page with PKCE, while the user is still loading", async () => {
    const { requests } = service();
    openLogin();
    expect(screen.getByText("Signing you in…")).toBeInTheDocument();
    await waitFor(() => expect(leavePage).toHaveBeenCalledTimes(1));
    const url = new URL(vi.mocked(leavePage).mock.calls[0]![0]);
    expect(`${url.origin}${url.pathname}`).toBe("https://auth.example.test/start");
    expect([...url.searchParams.keys()]).toStrictEqual(["client_id", "return_to", "state", "code_challenge", "code_challenge_method"]);
    expect(url.searchParams.get("client_id")).toBe("web");
    expect(url.searchParams.get("return_to")).toBe(`${window.location.origin}/auth/callback`);
    expect(url.searchParams.get("code_challenge_method")).toBe("S256");

    const verifier = sessionStorage.getItem(PKCE_STORAGE.VERIFIER)!;
    const state = sessionStorage.getItem(PKCE_STORAGE.STATE)!;
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(url.searchParams.get("state")).toBe(state);
    expect(url.searchParams.get("code_challenge")).toBe(createHash("sha256").update(verifier).digest("base64url"));
    expect(sessionStorage.getItem(PKCE_STORAGE.RETURN_PATH)).toBe("/");
    expect(requests.filter((r) => r.url.endsWith("/config"))).toHaveLength(1);
  });

  it("goes to the database list without starting when the user is already known", async () => {
    const { requests } = service();
    const queryClient = createQueryClient();
    queryClient.setQueryData(["currentUser"], ada);
    const app = openLogin(queryClient);
    await waitFor(() => expect(app.here()).toBe("/databases"));
    expect(leavePage).not.toHaveBeenCalled();
    expect(requests.some((r) => r.url.endsWith("/config"))).toBe(false);
  });

  it("says so when the sign-in service cannot be reached, and starts again on request", async () => {
    let reachable = false;
    service(() => (reachable ? Response.json({ auth_origin: "https://auth.example.test" }) : new Response("down", { status: 503 })));
    openLogin();
    expect(await screen.findByText("Couldn't start signing in")).toBeInTheDocument();
    reachable = true;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(leavePage).toHaveBeenCalledTimes(1));
  });
});

describe("AuthCallback", () => {
  function store(values: Partial<Record<keyof typeof PKCE_STORAGE, string>>) {
    for (const [key, value] of Object.entries(values)) sessionStorage.setItem(PKCE_STORAGE[key as keyof typeof PKCE_STORAGE], value);
  }

  function openCallback(search: string, exchange: () => Response = () => Response.json({ user: ada })) {
    const service = recordFetch((request) => {
      if (request.url === `${API}/auth/exchange`) return exchange();
      if (request.url === `${API}/user`) return Response.json({ user: ada });
      return Response.json({ databases: [] });
    });
    const app = renderRoutes(
      [
        { path: "/auth/callback", element: <AuthCallback /> },
        { path: "/login", element: <p>sign-in page</p> },
        { path: "*", element: <p>landed</p> },
      ],
      `/auth/callback${search}`,
    );
    return { ...app, service };
  }

  it.each<[string, string, Partial<Record<keyof typeof PKCE_STORAGE, string>>, string]>([
    ["no code", "?state=s1", { VERIFIER: "v", STATE: "s1" }, "Sign-in didn't complete. Please start again."],
    ["an empty state", "?code=c&state=", { VERIFIER: "v", STATE: "s1" }, "Sign-in didn't complete. Please start again."],
    ["another tab (nothing stored)", "?code=c&state=s1", {}, "Sign-in didn't complete. Please start again."],
    ["no stored state", "?code=c&state=s1", { VERIFIER: "v" }, "Sign-in didn't complete. Please start again."],
    ["a state that differs", "?code=c&state=s2", { VERIFIER: "v", STATE: "s1" }, "Sign-in state mismatch. Please start again."],
  ])("refuses a return with %s and sends nothing", async (_name, search, stored, message) => {
    store(stored);
    const { service } = openCallback(search);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(service.requests.filter((r) => r.url.endsWith("/auth/exchange"))).toHaveLength(0);
  });

  it.each([
    ["the service's message", () => Response.json({ error: { code: "invalid_grant", detail: { message: "The sign-in code has expired." } } }, { status: 400 }), "The sign-in code has expired."],
    ["the fallback for a network failure", () => { throw new TypeError("Failed to fetch"); }, "Couldn't finish signing you in."],
  ])("shows %s when the exchange fails, keeps the stored values, and Try again leads to /login", async (_name, exchange, message) => {
    store({ VERIFIER: "v", STATE: "s1", RETURN_PATH: "/" });
    const app = openCallback("?code=c&state=s1", exchange);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(sessionStorage.getItem(PKCE_STORAGE.VERIFIER)).toBe("v");
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(app.here()).toBe("/login"));
  });

  it("exchanges the code once, forgets the stored values and opens the return path in place of the callback", async () => {
    store({ VERIFIER: "the-verifier", STATE: "s1", RETURN_PATH: "/" });
    const app = openCallback("?code=the-code&state=s1");
    await waitFor(() => expect(app.here()).toBe("/"));
    const exchanges = app.service.requests.filter((r) => r.url.endsWith("/auth/exchange"));
    expect(exchanges.map((r) => JSON.parse(r.body!))).toStrictEqual([{ properties: { code: "the-code", code_verifier: "the-verifier" } }]);
    expect(Object.values(PKCE_STORAGE).map((key) => sessionStorage.getItem(key))).toStrictEqual([null, null, null]);
    expect(app.router.state.historyAction).toBe("REPLACE");
  });
});

describe("desktop sign-in", () => {
  function desktopHost(start: () => Promise<unknown>, userAnswer: () => unknown = () => ({ user: ada })) {
    let signedIn = false;
    return installFakeShell({
      get_backend_origin: () => "https://api.example.test",
      start_desktop_auth: async () => {
        await start();
        signedIn = true;
        return null;
      },
      cancel_desktop_auth: () => null,
      desktop_api_request: (args) => {
        const request = args?.request as { path: string };
        const body = request.path === "/user" && signedIn ? userAnswer() : { error: { code: "not_authenticated" } };
        const status = request.path === "/user" && signedIn ? 200 : 401;
        return { status, status_text: "", url: "", response_url: "", response_type: "basic", headers: { "content-type": "application/json" }, body: JSON.stringify(body) };
      },
    });
  }

  function pending() {
    let settle: { resolve: () => void; reject: (reason: unknown) => void } = { resolve: () => {}, reject: () => {} };
    const promise = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
    return { promise, ...settle };
  }

  async function startSignIn() {
    await userEvent.click(await screen.findByRole("button", { name: "Sign in with browser" }));
    expect(screen.getByRole("button", { name: "Waiting for browser…" })).toBeDisabled();
  }

  it("goes to the database list once the host holds a token and the user checks out", async () => {
    const browser = pending();
    desktopHost(() => browser.promise);
    const app = openLogin();
    await startSignIn();
    await act(async () => browser.resolve());
    await waitFor(() => expect(app.here()).toBe("/databases"));
    expect(app.router.state.historyAction).toBe("REPLACE");
  });

  it("shows the host's message when the sign-in fails, and the button returns", async () => {
    const browser = pending();
    desktopHost(() => browser.promise);
    openLogin();
    await startSignIn();
    await act(async () => browser.reject("Sign-in timed out. Try again."));
    expect(await screen.findByText("Sign-in timed out. Try again.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Sign in with browser" })).toBeEnabled();
  });

  it("asks to try again when the host holds a token that the service does not take", async () => {
    const browser = pending();
    const shell = desktopHost(() => browser.promise);
    shell.commands.desktop_api_request = () => ({
      status: 401, status_text: "", url: "", response_url: "", response_type: "basic", headers: {}, body: "",
    });
    openLogin();
    await startSignIn();
    await act(async () => browser.resolve());
    expect(await screen.findByText("Couldn't verify your session. Try again.")).toBeInTheDocument();
  });

  it("cancels without an error although the host ends its wait with its cancellation message", async () => {
    const browser = pending();
    const shell = desktopHost(() => browser.promise);
    openLogin();
    await startSignIn();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(shell.called()).toContain("cancel_desktop_auth");
    await act(async () => browser.reject("Sign-in was cancelled."));
    expect(screen.queryByText("Sign-in was cancelled.")).not.toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Sign in with browser" })).toBeEnabled();
  });

  it("stops the host's sign-in when the page is left while waiting", async () => {
    const shell = desktopHost(() => new Promise(() => {}));
    const app = openLogin();
    await startSignIn();
    expect(shell.called()).not.toContain("cancel_desktop_auth");
    app.unmount();
    await waitFor(() => expect(shell.called()).toContain("cancel_desktop_auth"));
  });

  it("starting again cancels the attempt before, whose late result is ignored", async () => {
    const first = pending();
    const second = pending();
    const attempts = [first, second];
    const shell = desktopHost(() => attempts.shift()!.promise);
    openLogin();
    await startSignIn();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await startSignIn();
    await act(async () => first.reject("Sign-in was cancelled."));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Waiting for browser…" })).toBeInTheDocument();
    expect(shell.called().filter((name) => name === "start_desktop_auth")).toHaveLength(2);
  });
});
