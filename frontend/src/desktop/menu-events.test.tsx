import { afterEach, describe, expect, it } from "vitest";
import { act, screen, waitFor } from "@testing-library/react";
import { Outlet } from "react-router";
import { installFakeShell, removeFakeShell, type CommandHandler } from "@/test/fake-shell";
import { renderRoutes } from "@/test/render-app";
import { recordFetch } from "@/test/fetch-recorder";
import { menuTarget } from "./menu-target";
import { useShellMenuEvents } from "./menu-events";
import { runUpdateCheck } from "./update-check";

afterEach(removeFakeShell);

describe("menuTarget", () => {
  it.each([
    ["printers", "/databases/7/items/42", "/desktop/printing"],
    ["printers", "/databases", "/desktop/printing"],
    ["dashboard", "/databases/7/items/42", "/databases/7"],
    ["items", "/databases/7/items/42", "/databases/7/items"],
    ["settings", "/databases/7", "/databases/7/settings"],
    ["items", "/desktop/printing", "/databases"],
    ["dashboard", "/databases", "/databases"],
    ["settings", "/databases/abc/settings", "/databases"],
  ])("%s on %s opens %s", (payload, path, target) => {
    expect(menuTarget(payload, path)).toBe(target);
  });
});

describe("runUpdateCheck", () => {
  it("reports that updates are only for the desktop application on the website", async () => {
    await expect(runUpdateCheck()).resolves.toStrictEqual({ status: "unsupported" });
  });

  it.each<[string, Record<string, CommandHandler>, unknown, string[]]>([
    ["the installed version is current", { "shell:updater_check": () => null }, { status: "current" }, ["shell:updater_check"]],
    [
      "a newer version is installed and the app relaunched",
      {
        "shell:updater_check": () => ({ version: "0.12.0", current_version: "0.11.0" }),
        "shell:updater_download_and_install": () => null,
        "shell:relaunch": () => null,
      },
      { status: "installed", version: "0.12.0" },
      ["shell:updater_check", "shell:updater_download_and_install", "shell:relaunch"],
    ],
  ])("when %s", async (_name, commands, result, called) => {
    const shell = installFakeShell(commands);
    await expect(runUpdateCheck()).resolves.toStrictEqual(result);
    expect(shell.called()).toStrictEqual(called);
  });

  it("rejects with the failure of a step and goes no further", async () => {
    const shell = installFakeShell({
      "shell:updater_check": () => ({ version: "0.12.0" }),
      "shell:updater_download_and_install": () => {
        throw "signature verification failed";
      },
    });
    await expect(runUpdateCheck()).rejects.toBe("signature verification failed");
    expect(shell.called()).not.toContain("shell:relaunch");
  });
});

function Root() {
  useShellMenuEvents();
  return <Outlet />;
}

function openApp(path: string) {
  recordFetch(() => Response.json({ user: { id: 1, name: "Ada", email: "ada@example.test" } }));
  return renderRoutes([{ element: <Root />, children: [{ path: "*", element: <p>page</p> }] }], path);
}

describe("useShellMenuEvents", () => {
  it("navigates on menu:navigate by the page it arrives on", async () => {
    const shell = installFakeShell({});
    // The target comes from the browser's address, which the memory router of the test leaves alone.
    window.history.replaceState(null, "", "/databases/7/items/42");
    const app = openApp("/databases/7/items/42");
    await waitFor(() => expect(shell.listenerCount("menu:check-for-updates")).toBe(1));
    act(() => shell.emit("menu:navigate", "items"));
    await waitFor(() => expect(app.here()).toBe("/databases/7/items"));
    act(() => shell.emit("menu:navigate", "printers"));
    await waitFor(() => expect(app.here()).toBe("/desktop/printing"));
    window.history.replaceState(null, "", "/");
  });

  it("checks for updates once at a time and reports the outcome in flash notices", async () => {
    let answer: (value: unknown) => void = () => {};
    const shell = installFakeShell({ "shell:updater_check": () => new Promise((resolve) => (answer = resolve)) });
    openApp("/databases");
    await waitFor(() => expect(shell.listenerCount("menu:check-for-updates")).toBe(1));
    act(() => shell.emit("menu:check-for-updates"));
    act(() => shell.emit("menu:check-for-updates"));
    expect(await screen.findByText("Checking for updates…")).toBeInTheDocument();
    expect(shell.called().filter((name) => name === "shell:updater_check")).toHaveLength(1);
    await act(async () => answer(null));
    expect(await screen.findByText("Trovena is up to date")).toBeInTheDocument();

    shell.commands["shell:updater_check"] = () => Promise.reject("the release feed answered 503");
    act(() => shell.emit("menu:check-for-updates"));
    const failure = await screen.findByRole("alert");
    expect(failure).toHaveTextContent("Couldn't check for updates");
    expect(failure).toHaveTextContent("the release feed answered 503");
  });

  it("stops both listeners when the layout goes, also those registered after it went", async () => {
    const shell = installFakeShell({});
    const release = shell.holdListens();
    const app = openApp("/databases");
    await waitFor(() => expect(shell.bridge.listen).toHaveBeenCalled());
    app.unmount();
    release();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(shell.listenerCount("menu:navigate")).toBe(0);
    expect(shell.listenerCount("menu:check-for-updates")).toBe(0);
  });

  it("listens to nothing on the website", async () => {
    openApp("/databases");
    expect(await screen.findByText("page")).toBeInTheDocument();
    expect(window.__TROVENA_SHELL__).toBeUndefined();
  });
});
