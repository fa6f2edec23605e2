// The production bundle pointed at a fresh local service, both on localhost (one site, so the
// service's session cookie travels with the page's requests), and sign-in through the service's page.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { launchChromium } from "./browser";
import { startLocalService, type RunningService } from "./local-service";
import { serveBundle } from "./static-server";

const FRONTEND = fileURLToPath(new URL("..", import.meta.url));

export interface SignedInSite {
  browser: Browser;
  service: RunningService;
  /** The website's origin. */
  base: string;
  /** The service's origin as the page reaches it. */
  api: string;
  newPage: (viewport?: { width: number; height: number }) => Promise<{ context: BrowserContext; page: Page }>;
  signIn: (page: Page, email: string) => Promise<void>;
  /** Forces the next answer of a service path. */
  forceNext: (answer: {
    path: string;
    method?: string;
    status?: number;
    body?: unknown;
    delay_ms?: number;
    close_connection?: boolean;
  }) => Promise<void>;
  close: () => Promise<void>;
}

export async function startSignedInSite(): Promise<SignedInSite> {
  const outDir = mkdtempSync(join(tmpdir(), "trovena-e2e-site-"));
  const site = await serveBundle(outDir);
  const base = site.url.replace("127.0.0.1", "localhost");
  const service = await startLocalService([base]);
  const api = `http://localhost:${service.port}`;
  const setting = process.env.DEFAULT_BACKEND_ORIGIN;
  process.env.DEFAULT_BACKEND_ORIGIN = api;
  try {
    await build({ root: FRONTEND, mode: "production", logLevel: "warn", build: { outDir, emptyOutDir: true } });
  } finally {
    if (setting === undefined) delete process.env.DEFAULT_BACKEND_ORIGIN;
    else process.env.DEFAULT_BACKEND_ORIGIN = setting;
  }
  const browser = await launchChromium();

  return {
    browser,
    service,
    base,
    api,
    async newPage(viewport = { width: 1280, height: 860 }) {
      const context = await browser.newContext({ baseURL: base, viewport });
      return { context, page: await context.newPage() };
    },
    async signIn(page, email) {
      await page.goto("/login");
      await page.waitForURL((url) => url.pathname === "/start" && url.port === String(service.port));
      await page.getByLabel("Email address").fill(email);
      await page.getByRole("button", { name: "Continue" }).click();
      await page.waitForURL((url) => url.origin === base && url.pathname.startsWith("/databases"));
    },
    async forceNext(answer) {
      const response = await fetch(`${service.url}/__control/next`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Trovena-Test-Control": "1" },
        body: JSON.stringify(answer),
      });
      if (response.status !== 201) throw new Error(`forcing an answer failed: ${await response.text()}`);
    },
    async close() {
      await browser.close();
      await service.stop();
      await site.close();
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
