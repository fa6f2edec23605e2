import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inject } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "./browser";

// Long unbroken failure texts (addresses, tokens) of the desktop app's screens, in a real layout.

let browser: Browser;
beforeAll(async () => { browser = await launchChromium(); });
afterAll(async () => { await browser.close(); });

const LONG_URL = "https://auth.trovena.example/desktop/start?client_id=desktop&code_challenge=Q2hhbGxlbmdlVG9rZW5UaGF0SXNWZXJ5TG9uZ0FuZFVuYnJva2VuV2l0aG91dEFueVNwYWNlcw&redirect_uri=http%3A%2F%2F127.0.0.1%3A53682%2Fcallback";

type Mode = "signed-out" | "session-error" | "signed-in";

/** A desktop host in the page: the bridge object with the commands these screens call. */
function fakeShell() {
  return ({ mode, LONG_URL }: { mode: string; LONG_URL: string }) => {
    const json = (status: number, body: unknown, path: string) => ({
      status, status_text: status === 200 ? "OK" : "Unauthorized", url: `https://api.trovena.io/api/v1${path}`, response_url: "", response_type: "basic",
      headers: { "content-type": "application/json" }, body: JSON.stringify(body),
    });
    const db = { id: 1, name: "Family home with a rather long database name", role: "owner", item_number_prefix: "", first_item_number: 1, next_item_number: 1, item_number_padding: 4 };
    (window as unknown as { __TROVENA_SHELL__: unknown }).__TROVENA_SHELL__ = {
      invoke: async (command: string, args: { request: { path: string } }) => {
        if (command === "get_backend_origin") return "https://api.trovena.io";
        if (command === "shell:app_info") return { name: "Trovena", version: "0.11.0", identifier: "io.trovena.desktop" };
        if (command === "start_desktop_auth") throw `failed to open ${LONG_URL}: Operation not supported`;
        if (command === "shell:updater_check") throw `Update check failed: error sending request for url (https://updates.trovena.example/desktop/linux/x86_64/latest.json?channel=stable&installation=8f14e45fceea167a5a36dedd4bea2543): operation timed out`;
        if (command === "desktop_api_request") {
          const path = args.request.path;
          if (mode === "session-error") throw `error sending request for url (https://api.trovena.io/api/v1/user?include=memberships,preferences,identities&trace=8f14e45fceea167a5a36dedd4bea2543): client error (Connect): tcp connect error: Connection refused (os error 111)`;
          if (mode === "signed-out") return json(401, { error: { code: "unauthorized", description: "Sign in." } }, path);
          if (path === "/user") return json(200, { user: { id: 1, name: "Ada", email: "ada@example.test" } }, path);
          if (path === "/databases") return json(200, { databases: [db] }, path);
          return json(200, {}, path);
        }
        if (command.startsWith("shell:")) return null;
        return null;
      },
      listen: async () => () => {},
    };
  };
}

async function open(mode: Mode, path: string): Promise<Page> {
  const context = await browser.newContext({ baseURL: inject("baseUrl"), viewport: { width: 960, height: 640 } });
  await context.addInitScript(fakeShell(), { mode, LONG_URL });
  const page = await context.newPage();
  await page.goto(path);
  return page;
}


/** Whether `inner` lies within `outer` horizontally and has nothing scrolled out of sight. */
async function fitsInside(page: Page, inner: string, outer: string) {
  return page.evaluate(
    ([innerSelector, outerSelector]) => {
      const text = document.querySelector<HTMLElement>(innerSelector!)!;
      const box = text.closest<HTMLElement>(outerSelector!)!;
      const a = text.getBoundingClientRect();
      const b = box.getBoundingClientRect();
      return { inside: a.left >= b.left - 0.5 && a.right <= b.right + 0.5, clipped: text.scrollWidth > text.clientWidth + 1 || box.scrollWidth > box.clientWidth + 1 };
    },
    [inner, outer],
  );
}

describe("long unbroken text wraps inside its container", () => {
  const cases = [
    {
      name: "the sign-in failure with its address, in the sign-in card",
      mode: "signed-out" as Mode,
      path: "/login",
      act: async (page: Page) => {
        await page.getByRole("button", { name: "Sign in with browser" }).click();
        await page.getByRole("alert").filter({ hasText: "Operation not supported" }).waitFor();
      },
      inner: "[data-slot=alert]",
      outer: ".rounded-2xl",
    },
    {
      name: "the session error's diagnostics",
      mode: "session-error" as Mode,
      path: "/databases",
      act: (page: Page) => page.getByText("Couldn't verify your session").waitFor(),
      inner: "[data-slot=session-error] ul",
      outer: "[data-slot=session-error]",
    },
    {
      name: "the About dialog's failed update check",
      mode: "signed-in" as Mode,
      path: "/databases/1",
      act: async (page: Page) => {
        await page.getByRole("button", { name: "Account menu" }).click();
        await page.getByRole("menuitem", { name: "About" }).click();
        await page.getByRole("button", { name: "Check for updates" }).click();
        await page.getByRole("status").filter({ hasText: "operation timed out" }).waitFor();
      },
      inner: "[data-slot=update-check] [role=status]",
      outer: "[data-slot=dialog-content]",
    },
  ];

  it.each(cases)("$name", async ({ mode, path, act, inner, outer }) => {
    const page = await open(mode, path);
    await act(page);
    expect(await fitsInside(page, inner, outer)).toStrictEqual({ inside: true, clipped: false });
    if (mode === "signed-in") {
      const close = (await page.getByRole("dialog").getByRole("button", { name: "Close" }).last().boundingBox())!;
      const dialog = (await page.locator("[data-slot=dialog-content]").boundingBox())!;
      expect(close.x + close.width).toBeLessThanOrEqual(dialog.x + dialog.width);
      // The footer's buttons stay in one line at its top, the failure starting beside them.
      const footerClose = (await page.locator("[data-slot=dialog-footer]").getByRole("button", { name: "Close" }).boundingBox())!;
      const check = (await page.getByRole("button", { name: "Check for updates" }).boundingBox())!;
      const status = (await page.locator(inner).boundingBox())!;
      expect(Math.abs(check.y - footerClose.y)).toBeLessThan(1);
      expect(status.y).toBeLessThan(check.y + check.height / 2);
    }
    await page.context().close();
  });
});
