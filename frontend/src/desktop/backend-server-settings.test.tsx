import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { resetOriginStoreForTests } from "@/api/origin";
import { createQueryClient } from "@/app/query-client";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderAt } from "@/test/render-app";
import { BackendServerButton } from "./backend-server-button";
import { BackendServerSettings } from "./backend-server-settings";

const user = { id: 1, name: "Ada", email: "ada@example.test" };

function host(stored = "https://api.example.test") {
  let origin = stored;
  return installFakeShell({
    get_backend_origin: () => origin,
    set_backend_origin: (args) => {
      const next = String(args?.origin);
      if (next.includes("#")) throw "Backend server must not have a fragment.";
      origin = next;
      return origin;
    },
    reset_backend_origin: () => (origin = "https://api.trovena.io"),
    desktop_api_request: () => ({
      status: 401, status_text: "Unauthorized", url: `${origin}/api/v1/user`, response_url: "", response_type: "basic",
      headers: { "content-type": "application/json" }, body: "{}",
    }),
  });
}

function openPanel() {
  const queryClient = createQueryClient();
  queryClient.setQueryData(["currentUser"], user);
  queryClient.setQueryData(["databases"], []);
  const rendered = renderAt("/", "/", <BackendServerSettings />, queryClient);
  return { ...rendered, field: () => screen.getByRole("textbox", { name: "Backend URL" }) };
}

beforeEach(resetOriginStoreForTests);
afterEach(removeFakeShell);

describe("BackendServerSettings", () => {
  it("renders nothing on the website, nor does its button", () => {
    renderAt("/", "/", <><BackendServerSettings /><BackendServerButton /></>);
    expect(screen.queryByRole("textbox")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Backend server" })).not.toBeInTheDocument();
  });

  it("starts from the stored origin and enables Save only while the draft differs from it", async () => {
    host();
    const { field } = openPanel();
    await waitFor(() => expect(field()).toHaveValue("https://api.example.test"));
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toBeDisabled();
    await userEvent.type(field(), "/");
    expect(save).toBeEnabled();
    expect(screen.getByText("API: https://api.example.test/api/v1")).toBeInTheDocument();
    await userEvent.type(field(), "{Backspace}");
    expect(save).toBeDisabled();
  });

  it("saves the normalised origin, resets the session cache and flashes what was stored", async () => {
    const shell = host();
    const { field, queryClient } = openPanel();
    await waitFor(() => expect(field()).toHaveValue("https://api.example.test"));
    await userEvent.clear(field());
    await userEvent.type(field(), " http://localhost:3810/ ");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    const notice = await screen.findByRole("status");
    expect(notice).toHaveTextContent("Saved backend server");
    expect(notice).toHaveTextContent("http://localhost:3800");
    expect(field()).toHaveValue("http://localhost:3800");
    expect(shell.calls.find((call) => call.command === "set_backend_origin")?.args).toStrictEqual({ origin: "http://localhost:3800" });
    expect(queryClient.getQueryData(["currentUser"])).toBeNull();
    expect(queryClient.getQueryCache().find({ queryKey: ["databases"] })).toBeUndefined();
  });

  it.each([
    ["a typing mistake, before anything reaches the host", "localhost:3800", "Backend server must start with http:// or https://.", false],
    ["the host's refusal", "https://api.example.test/#", "Backend server must not have a fragment.", true],
  ])("shows %s and keeps the session", async (_name, typed, message, asked) => {
    const shell = host();
    const { field, queryClient } = openPanel();
    await waitFor(() => expect(field()).toHaveValue("https://api.example.test"));
    await userEvent.clear(field());
    await userEvent.type(field(), typed);
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(shell.called().includes("set_backend_origin")).toBe(asked);
    expect(queryClient.getQueryData(["currentUser"])).toStrictEqual(user);
  });

  it("resets to the default origin with its own flash", async () => {
    host();
    const { field } = openPanel();
    await waitFor(() => expect(field()).toHaveValue("https://api.example.test"));
    await userEvent.click(screen.getByRole("button", { name: "Reset" }));
    const notice = await screen.findByRole("status");
    expect(notice).toHaveTextContent("Reset backend server");
    expect(notice).toHaveTextContent("https://api.trovena.io");
    expect(field()).toHaveValue("https://api.trovena.io");
  });

  it("shows a test's outcome with its lines until the draft is typed in again", async () => {
    host();
    const { field } = openPanel();
    await waitFor(() => expect(field()).toHaveValue("https://api.example.test"));
    await userEvent.click(screen.getByRole("button", { name: "Test" }));
    const outcome = await screen.findByText("Server reached (HTTP 401 Unauthorized). Sign in to continue.");
    const notice = outcome.closest<HTMLElement>("[data-slot=alert]")!;
    expect(within(notice).getByText("Content-Type: application/json")).toBeInTheDocument();
    await userEvent.type(field(), "x");
    expect(screen.queryByText(/Server reached/)).not.toBeInTheDocument();
  });

  it("drops a test's late answer when the draft was typed in again meanwhile", async () => {
    const shell = host();
    const answers: ((status: number) => void)[] = [];
    shell.commands.desktop_api_request = (args) =>
      new Promise((resolve) => {
        const url = `${(args as { request: { backend_origin: string } }).request.backend_origin}/api/v1/user`;
        answers.push((status) =>
          resolve({ status, status_text: "", url, response_url: "", response_type: "basic", headers: { "content-type": "application/json" }, body: "{}" }),
        );
      });
    const { field } = openPanel();
    await waitFor(() => expect(field()).toHaveValue("https://api.example.test"));
    await userEvent.click(screen.getByRole("button", { name: "Test" }));
    await waitFor(() => expect(answers).toHaveLength(1));
    await userEvent.type(field(), "x");
    answers[0]!(200);
    // The earlier draft's answer never shows under the new one.
    await userEvent.click(screen.getByRole("button", { name: "Test" }));
    await waitFor(() => expect(answers).toHaveLength(2));
    await waitFor(() => expect(screen.getByRole("button", { name: "Test" })).toBeDisabled());
    expect(screen.queryByText(/Server reached/)).not.toBeInTheDocument();
    answers[1]!(401);
    expect(await screen.findByText("Server reached (HTTP 401). Sign in to continue.")).toBeInTheDocument();
    expect(screen.getByText("URL: https://api.example.testx/api/v1/user")).toBeInTheDocument();
  });

  it("opens in a dialog from its button inside the desktop app", async () => {
    host();
    renderAt("/", "/", <BackendServerButton />);
    await userEvent.click(screen.getByRole("button", { name: "Backend server" }));
    const dialog = await screen.findByRole("dialog", { name: "Backend server" });
    await waitFor(() => expect(within(dialog).getByRole("textbox", { name: "Backend URL" })).toHaveValue("https://api.example.test"));
    expect(within(dialog).getByRole("button", { name: "Test" })).toBeEnabled();
  });
});
