import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClientProvider } from "@tanstack/react-query";
import { ApiError, ApiNetworkError } from "@/api/errors";
import { resetOriginStoreForTests } from "@/api/origin";
import { createQueryClient } from "@/app/query-client";
import { recordFetch } from "@/test/fetch-recorder";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderRoutes } from "@/test/render-app";
import { AuthGate, sessionDiagnostics } from "./auth-gate";
import { useAuth } from "./auth-provider";
import { DatabaseFrame } from "@/features/databases/database-frame";

const URL_USER = "https://api.example.test/api/v1/user";
const facts = (status: number, statusText: string, responseUrl?: string) => ({
  status, statusText, requestUrl: URL_USER, responseType: "cors", ...(responseUrl ? { responseUrl } : {}),
});

beforeEach(resetOriginStoreForTests);
afterEach(removeFakeShell);

describe("session diagnostics", () => {
  it.each<[string, Error, string[]]>([
    [
      "a network error from the browser",
      new ApiNetworkError(URL_USER, new TypeError("Failed to fetch")),
      [`URL: ${URL_USER}`, "Error: Failed to fetch", "Error type: TypeError"],
    ],
    [
      "a network error from the host (a plain string)",
      new ApiNetworkError(URL_USER, "timed out: connect"),
      [`URL: ${URL_USER}`, "Error: timed out: connect"],
    ],
    ["a network error without a message", new ApiNetworkError(URL_USER, ""), [`URL: ${URL_USER}`, "Error: Network request failed."]],
    [
      "a 500 with a reason phrase and no error body",
      new ApiError({ code: "unknown_error", description: "Request failed with status 500." }, facts(500, "Internal Server Error", URL_USER)),
      [`URL: ${URL_USER}`, "Status: HTTP 500 Internal Server Error", "Code: unknown_error", "Response type: cors"],
    ],
    [
      "a 502 without a reason phrase, answered from elsewhere",
      new ApiError({ code: "bad_gateway" }, facts(502, "", "https://edge.example.test/")),
      [`URL: ${URL_USER}`, "Status: HTTP 502", "Code: bad_gateway", "Response type: cors", "Response URL: https://edge.example.test/"],
    ],
    ["any other error", new RangeError("stack exhausted"), ["Error: stack exhausted", "Error type: RangeError"]],
  ])("for %s", (_name, error, lines) => {
    expect(sessionDiagnostics(error)).toStrictEqual(lines);
  });
});

function gate(respond: () => Response) {
  const service = recordFetch(respond);
  const app = renderRoutes(
    [
      { element: <AuthGate />, children: [{ path: "/databases", element: <p>databases</p> }] },
      { path: "/login", element: <p>sign-in page</p> },
    ],
    "/databases",
  );
  return { ...app, service };
}

describe("AuthGate", () => {
  it("shows the page to a signed-in user after the loading text", async () => {
    gate(() => Response.json({ user: { id: 1, name: "Ada", email: "ada@example.test" } }));
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    expect(await screen.findByText("databases")).toBeInTheDocument();
  });

  it.each([401, 403])("sends a visitor answered %s to the sign-in page, replacing the entry", async (status) => {
    const app = gate(() => Response.json({ error: { code: "not_authenticated" } }, { status }));
    expect(await screen.findByText("sign-in page")).toBeInTheDocument();
    expect(app.router.state.historyAction).toBe("REPLACE");
  });

  it("shows the error with its diagnostics, and Try again loads the user anew", async () => {
    let down = true;
    const app = gate(() =>
      down ? new Response("<html>maintenance</html>", { status: 503, statusText: "Service Unavailable" }) : Response.json({ user: { id: 1, email: "a@example.test" } }),
    );
    expect(await screen.findByText("Couldn't verify your session")).toBeInTheDocument();
    expect(screen.getByText("Request failed with status 503.")).toBeInTheDocument();
    expect(screen.getByText("Status: HTTP 503 Service Unavailable")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Backend server" })).not.toBeInTheDocument();
    down = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("databases")).toBeInTheDocument();
    expect(app.service.requests).toHaveLength(2);
  });

  it("drops a signed-in user whose reload fails, showing the error screen", async () => {
    let down = false;
    const app = gate(() => (down ? new Response("", { status: 500 }) : Response.json({ user: { id: 1, email: "a@example.test" } })));
    expect(await screen.findByText("databases")).toBeInTheDocument();
    down = true;
    await app.queryClient.invalidateQueries({ queryKey: ["currentUser"] });
    expect(await screen.findByText("Couldn't verify your session")).toBeInTheDocument();
    expect(screen.queryByText("databases")).not.toBeInTheDocument();
  });

  it("offers the backend server inside the desktop app", async () => {
    installFakeShell({
      get_backend_origin: () => "https://api.example.test",
      desktop_api_request: () => Promise.reject("connection refused: (https://api.example.test/api/v1/user)"),
    });
    renderRoutes([{ element: <AuthGate />, children: [{ path: "/", element: <p>home</p> }] }], "/");
    expect(await screen.findByText("Error: connection refused: (https://api.example.test/api/v1/user)")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Backend server" })).toBeInTheDocument();
  });
});

describe("useAuth", () => {
  it("fails outside its provider", () => {
    expect(() => renderHook(() => useAuth())).toThrow("useAuth must be used inside AuthProvider");
  });

  it("signs out while offline: the user and every other cached answer are gone", async () => {
    const queryClient = createQueryClient();
    recordFetch(() => {
      throw new TypeError("Failed to fetch");
    });
    queryClient.setQueryData(["currentUser"], { id: 1, email: "ada@example.test" });
    queryClient.setQueryData(["databases"], [{ id: 3 }]);
    queryClient.setQueryData(["items", "detail", 7], { id: 7 });
    let signOut: () => Promise<void> = async () => {};
    function Probe() {
      signOut = useAuth().signOut;
      return null;
    }
    const { AuthProvider } = await import("./auth-provider");
    render(
      <QueryClientProvider client={queryClient}>
        <AuthProvider>
          <Probe />
        </AuthProvider>
      </QueryClientProvider>,
    );
    await signOut();
    await waitFor(() => expect(queryClient.getQueryData(["currentUser"])).toBeNull());
    expect(queryClient.getQueryCache().getAll().map((query) => query.queryKey)).toStrictEqual([["currentUser"]]);
  });

  it("sends one logout for a double click on Sign out, and another for a press after it settled", async () => {
    const queryClient = createQueryClient();
    let answer: () => void = () => {};
    const { requests } = recordFetch(
      () =>
        new Promise<Response>((resolve) => {
          answer = () => resolve(new Response(null, { status: 204 }));
        }),
    );
    queryClient.setQueryData(["currentUser"], { id: 1, email: "ada@example.test" });
    const { AuthProvider } = await import("./auth-provider");
    render(
      <QueryClientProvider client={queryClient}>
        <AuthProvider>
          <DatabaseFrame>
            <p>Databases</p>
          </DatabaseFrame>
        </AuthProvider>
      </QueryClientProvider>,
    );
    const user = userEvent.setup();
    await user.dblClick(screen.getByRole("button", { name: "Sign out" }));
    expect(requests.map((request) => request.method)).toStrictEqual(["DELETE"]);
    answer();
    await waitFor(() => expect(queryClient.getQueryData(["currentUser"])).toBeNull());
    await user.click(screen.getByRole("button", { name: "Sign out" }));
    expect(requests).toHaveLength(2);
  });
});
