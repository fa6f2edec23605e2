import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClientProvider, useQuery } from "@tanstack/react-query";
import { resetOriginStoreForTests } from "@/api/origin";
import { PUBLIC_SITE_ORIGIN } from "@/api/settings";
import { createQueryClient } from "@/app/query-client";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderRoutes } from "@/test/render-app";
import { avatarLetter } from "./account-menu";
import { breadcrumbTrail } from "./breadcrumbs";
import { useDatabase, useOpenAddItem } from "./database-context";
import { DatabaseShell } from "./database-shell";
import { FetchIndicator } from "./fetch-indicator";
import { topBarSearchTarget } from "./top-bar-search";

const API = `${__DEFAULT_BACKEND_ORIGIN__}/api/v1`;
const ada = { id: 5, name: "Ada Lovelace", email: "ada@example.test" };
const database = (id: number, name: string, role = "owner") => ({
  id, name, role, item_number_prefix: "", first_item_number: 1, next_item_number: 1, item_number_padding: 4,
});

beforeEach(() => {
  resetOriginStoreForTests();
  localStorage.clear();
});
afterEach(removeFakeShell);

describe("breadcrumbs", () => {
  it.each<[string, string | null, [string, string][]]>([
    ["/databases/4", null, []],
    ["/databases/4/items", null, [["Items", "/databases/4/items"]]],
    ["/databases/4/settings", null, [["Settings", "/databases/4/settings"]]],
    ["/databases/4/items/17", "0017", [["Items", "/databases/4/items"], ["Item 0017", "/databases/4/items/17"]]],
    ["/databases/4/items/17/", null, [["Items", "/databases/4/items"], ["Item", "/databases/4/items/17"]]],
    ["/databases/4/settings/assignees", null, [["Settings", "/databases/4/settings"], ["Assignees", "/databases/4/settings/assignees"]]],
    ["/databases/4/settings/acquisition-types", null, [["Settings", "/databases/4/settings"], ["Acquisition Types", "/databases/4/settings/acquisition-types"]]],
    ["/databases/4/settings/nowhere/members", null, [["Settings", "/databases/4/settings"]]],
    // Segments that name members every object inherits are no labels either.
    ["/databases/4/items/__proto__", null, [["Items", "/databases/4/items"]]],
    ["/databases/4/items/constructor", null, [["Items", "/databases/4/items"]]],
    ["/databases/4/settings/toString", null, [["Settings", "/databases/4/settings"]]],
    ["/databases/4/hasOwnProperty/items", null, []],
    ["/databases/4/__proto__", null, []],
  ])("%s (cached tag %s)", (path, tag, crumbs) => {
    expect(breadcrumbTrail(path, 4, tag).map((crumb) => [crumb.label, crumb.to])).toStrictEqual(crumbs);
  });
});

describe("top-bar search", () => {
  const summary = (id: number) => ({ id, name: `Item ${id}`, item_tag: `T-${id}` });

  it.each<[string, string, (() => Response) | null, string]>([
    ["an empty text", "   ", null, "/databases/4/items"],
    ["exactly one match", " lamp ", () => Response.json({ items: [summary(17)], page: 1, per_page: 2, total_count: 1 }), "/databases/4/items/17"],
    ["two matches", "lamp", () => Response.json({ items: [summary(17), summary(18)], page: 1, per_page: 2, total_count: 2 }), "/databases/4/items?q=lamp"],
    ["one match on the page of several", "lamp", () => Response.json({ items: [summary(17)], page: 1, per_page: 2, total_count: 3 }), "/databases/4/items?q=lamp"],
    ["no match", "red & blue", () => Response.json({ items: [], page: 1, per_page: 2, total_count: 0 }), "/databases/4/items?q=red%20%26%20blue"],
    ["a failed search", "lamp", () => new Response("down", { status: 500 }), "/databases/4/items?q=lamp"],
  ])("%s leads to %s", async (_name, typed, answer, target) => {
    const { requests } = recordFetch(() => (answer ? answer() : Response.json({})));
    await expect(topBarSearchTarget(4, typed)).resolves.toBe(target);
    if (answer === null) expect(requests).toHaveLength(0);
    else expect(requests.map((r) => [r.url, JSON.parse(r.body!)])).toStrictEqual([[`${API}/databases/4/items/search`, { query: { text: typed.trim(), page: 1, per_page: 2 } }]]);
  });
});

describe("FetchIndicator", () => {
  function Loader({ ms }: { ms: number }) {
    useQuery({ queryKey: ["slow", ms], queryFn: () => new Promise((resolve) => setTimeout(() => resolve(ms), ms)) });
    return null;
  }

  it.each([
    [150, false],
    [250, true],
  ])("a query of %i ms shows it: %s", async (ms, shown) => {
    vi.useFakeTimers();
    try {
      render(
        <QueryClientProvider client={createQueryClient()}>
          <FetchIndicator />
          <Loader ms={ms} />
        </QueryClientProvider>,
      );
      const indicator = screen.getByRole("status");
      let seen = false;
      for (let t = 0; t < ms + 50; t += 10) {
        await act(async () => vi.advanceTimersByTime(10));
        const visible = indicator.hasAttribute("data-visible");
        if (visible) seen = true;
        if (t < 190) expect(indicator).not.toHaveAttribute("data-visible");
        // A hidden spinner that still spins has the page drawn anew every frame.
        expect(indicator.querySelector(".animate-spin") !== null).toBe(visible);
      }
      expect(seen).toBe(shown);
      expect(indicator).not.toHaveAttribute("data-visible");
      expect(indicator).not.toHaveAttribute("aria-label");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("avatar letter", () => {
  it.each([
    [{ name: "ada", email: "x@example.test" }, "A"],
    [{ name: "", email: "cleo@example.test" }, "C"],
    [{ email: "ben@example.test" }, "B"],
    [{ name: "", email: "" }, "?"],
  ])("%o gives %s", (user, letter) => {
    expect(avatarLetter(user)).toBe(letter);
  });
});

function Page({ title }: { title: string }) {
  const current = useDatabase();
  const openAddItem = useOpenAddItem();
  return (
    <section>
      <h1>{`${title} of ${current.name}`}</h1>
      <button type="button" onClick={openAddItem}>
        open add item from the page
      </button>
    </section>
  );
}

// The account menu's code arrives once the first screen has settled, and its trigger then replaces
// the stand-in. A click aimed at the stand-in just before that lands on a detached button, which no
// user can press, so the cases wait for the real trigger. The early press is a browser case.
function accountMenuTrigger(): Promise<HTMLElement> {
  return waitFor(() => {
    const trigger = screen.getByRole("button", { name: /Account menu$/ });
    expect(trigger).toHaveAttribute("data-slot", "dropdown-menu-trigger");
    return trigger;
  });
}

function openShell(path: string, { databases = [database(4, "Home"), database(9, "Workshop", "editor")] as unknown[] | "fail" } = {}) {
  const service = recordFetch((request: RecordedRequest) => {
    const url = new URL(request.url);
    if (url.pathname.endsWith("/user")) return Response.json({ user: ada });
    if (url.pathname.endsWith("/databases")) {
      return databases === "fail" ? Response.json({ error: { code: "down", description: "The service is down." } }, { status: 503 }) : Response.json({ databases });
    }
    if (url.pathname.endsWith("/passkeys")) return Response.json({ passkeys: [] });
    if (url.pathname.endsWith("/identities")) return Response.json({ identities: [] });
    return Response.json({ error: { code: "not_found" } }, { status: 404 });
  });
  const app = renderRoutes(
    [
      {
        path: "/databases/:id",
        element: <DatabaseShell />,
        children: [
          { index: true, element: <Page title="Dashboard" /> },
          { path: "items", element: <Page title="Items" /> },
          { path: "settings", element: <Page title="Settings" /> },
        ],
      },
      { path: "/databases", element: <p>database list</p> },
      { path: "/login", element: <p>sign-in page</p> },
    ],
    path,
  );
  return { ...app, service };
}

describe("DatabaseShell", () => {
  // The add-item drawer is loaded on first use; on a busy machine its first transform alone can
  // outlast a query's wait, which would say nothing about the shell.
  beforeAll(() => import("@/features/add-item/add-item-drawer"), 60_000);

  it("sends an id that is no number to the database list", async () => {
    const app = openShell("/databases/abc");
    await waitFor(() => expect(app.here()).toBe("/databases"));
  });

  it.each([
    ["a database outside the list", "/databases/999", [database(4, "Home")], "Database not found"],
    ["a list that fails to load", "/databases/4", "fail" as const, "Couldn't load this database"],
  ])("shows %s and remembers nothing", async (_name, path, databases, title) => {
    openShell(path, { databases });
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(localStorage.getItem("trovena.last-database.5")).toBeNull();
  });

  it("frames the page with the open database and remembers it as the user's last", async () => {
    openShell("/databases/4");
    expect(await screen.findByRole("heading", { name: "Dashboard of Home" })).toBeInTheDocument();
    await waitFor(() => expect(localStorage.getItem("trovena.last-database.5")).toBe("4"));
    expect(document.querySelector("main")).toHaveAttribute("data-scroll-root");
  });

  it("moves with Shift+1/2/3, but not while a drawer is open", async () => {
    const app = openShell("/databases/4");
    await screen.findByRole("heading", { name: "Dashboard of Home" });
    await userEvent.keyboard("{Shift>}2{/Shift}");
    await waitFor(() => expect(app.here()).toBe("/databases/4/items"));
    await userEvent.keyboard("{Shift>}3{/Shift}");
    await waitFor(() => expect(app.here()).toBe("/databases/4/settings"));

    await userEvent.click(screen.getByRole("button", { name: "open add item from the page" }));
    await screen.findByRole("dialog", { name: "Add item" });
    await userEvent.keyboard("{Shift>}1{/Shift}");
    expect(app.here()).toBe("/databases/4/settings");
  });

  it("opens the add-item drawer with N, except while typing or while another drawer is open", async () => {
    openShell("/databases/4");
    await screen.findByRole("heading", { name: "Dashboard of Home" });
    const search = screen.getByRole("searchbox", { name: "Search items" });
    await userEvent.click(search);
    await userEvent.keyboard("n");
    expect(search).toHaveValue("n");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    search.blur();

    await userEvent.click(await accountMenuTrigger());
    await userEvent.click(await screen.findByRole("menuitem", { name: "User settings" }));
    await screen.findByRole("dialog", { name: "User settings" });
    await userEvent.keyboard("n");
    expect(screen.queryByRole("dialog", { name: "Add item" })).not.toBeInTheDocument();
  });

  it("focuses the search with S and lists the shortcuts with ?", async () => {
    openShell("/databases/4");
    await screen.findByRole("heading", { name: "Dashboard of Home" });
    await userEvent.keyboard("s");
    expect(screen.getByRole("searchbox", { name: "Search items" })).toHaveFocus();
    expect(screen.getByRole("searchbox", { name: "Search items" })).toHaveValue("");
    screen.getByRole("searchbox", { name: "Search items" }).blur();
    await userEvent.keyboard("?");
    const dialog = await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
    expect(within(dialog).getByRole("region", { name: "Item details" })).toHaveTextContent("Edit tracking & status");
  });

  it("signs out from the account menu and lands on the sign-in page in place of the shell", async () => {
    const app = openShell("/databases/4");
    await screen.findByRole("heading", { name: "Dashboard of Home" });
    await userEvent.click(await accountMenuTrigger());
    const menu = await screen.findByRole("menu");
    expect(within(menu).getByText("ada@example.test")).toBeInTheDocument();
    expect(within(menu).queryByRole("menuitem", { name: "Local printers" })).not.toBeInTheDocument();
    await userEvent.click(within(menu).getByRole("menuitem", { name: "Sign out" }));
    await waitFor(() => expect(app.here()).toBe("/login"));
    expect(app.router.state.historyAction).toBe("REPLACE");
    expect(app.service.requests.some((r) => r.method === "DELETE" && r.url.endsWith("/sessions/current"))).toBe(true);
  });

  it("switches to another database from the submenu", async () => {
    const app = openShell("/databases/4/items");
    await screen.findByRole("heading", { name: "Items of Home" });
    await userEvent.click(await accountMenuTrigger());
    await userEvent.click(await screen.findByRole("menuitem", { name: "Switch database" }));
    const checked = await screen.findByRole("menuitemradio", { name: "Home" });
    expect(checked).toHaveAttribute("aria-checked", "true");
    await userEvent.click(screen.getByRole("menuitemradio", { name: "Workshop" }));
    await waitFor(() => expect(app.here()).toBe("/databases/9"));
    expect(await screen.findByRole("heading", { name: "Dashboard of Workshop" })).toBeInTheDocument();
  });

  it("shows the running version in the About dialog, with the update check inside the desktop app only", async () => {
    openShell("/databases/4");
    await screen.findByRole("heading", { name: "Dashboard of Home" });
    await userEvent.click(await accountMenuTrigger());
    await userEvent.click(await screen.findByRole("menuitem", { name: "About" }));
    const dialog = await screen.findByRole("dialog", { name: "Trovena" });
    expect(within(dialog).getByText(`Version ${__TROVENA_VERSION__}`)).toBeInTheDocument();
    // The service's public site, not the web UI's own host (whose router would take /help for a page of its own).
    for (const [name, path] of [
      ["Website", "/"],
      ["Help & support", "/help"],
      ["Terms", "/terms"],
      ["Privacy", "/privacy"],
    ]) {
      const link = within(dialog).getByRole("link", { name });
      expect(link).toHaveAttribute("href", `${PUBLIC_SITE_ORIGIN}${path}`);
      expect(link).toHaveAttribute("rel", "noopener noreferrer");
      expect(link).toHaveAttribute("target", "_blank");
    }
    expect(within(dialog).queryByRole("button", { name: "Check for updates" })).not.toBeInTheDocument();
  });
});

describe("DatabaseShell inside the desktop app", () => {
  function desktopShell(commands: Record<string, (args: Record<string, unknown> | undefined) => unknown>) {
    const answers: Record<string, unknown> = {
      "/user": { user: ada },
      "/databases": { databases: [database(4, "Home")] },
      "/identities": { identities: [] },
    };
    return installFakeShell({
      get_backend_origin: () => "https://api.example.test",
      desktop_api_request: (args) => {
        const { path } = args?.request as { path: string };
        return { status: 200, status_text: "OK", url: "", response_url: "", response_type: "basic", headers: {}, body: JSON.stringify(answers[path] ?? {}) };
      },
      ...commands,
    });
  }

  it("offers the local printers and an About dialog with the application's version and its update check", async () => {
    desktopShell({ "shell:app_info": () => ({ name: "Trovena", version: "9.8.7", identifier: "io.trovena.desktop" }), "shell:updater_check": () => null });
    const app = renderRoutes(
      [
        { path: "/databases/:id", element: <DatabaseShell />, children: [{ index: true, element: <Page title="Dashboard" /> }] },
        { path: "/desktop/printing", element: <p>local printers</p> },
      ],
      "/databases/4",
    );
    await screen.findByRole("heading", { name: "Dashboard of Home" });
    await userEvent.click(await accountMenuTrigger());
    await userEvent.click(await screen.findByRole("menuitem", { name: "About" }));
    const dialog = await screen.findByRole("dialog", { name: "Trovena" });
    expect(await within(dialog).findByText("Version 9.8.7")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Check for updates" }));
    expect(await within(dialog).findByText("You're on the latest version.")).toBeInTheDocument();
    await userEvent.click(within(dialog).getAllByRole("button", { name: "Close" })[0]!);
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Trovena" })).not.toBeInTheDocument());

    await userEvent.click(await accountMenuTrigger());
    await userEvent.click(await screen.findByRole("menuitem", { name: "About" }));
    const reopened = await screen.findByRole("dialog", { name: "Trovena" });
    expect(within(reopened).queryByText("You're on the latest version.")).not.toBeInTheDocument();
    await userEvent.keyboard("{Escape}");

    await userEvent.click(await accountMenuTrigger());
    await userEvent.click(await screen.findByRole("menuitem", { name: "Local printers" }));
    await waitFor(() => expect(app.here()).toBe("/desktop/printing"));
  });
});
