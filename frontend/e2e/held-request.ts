import type { Page, Request, Route } from "playwright-core";

export interface HeldRequest {
  /** The held request, once the page has sent it. */
  arrived: Promise<Request>;
  /** Lets the request go on to the service, and stops holding. */
  release: () => Promise<void>;
}

/**
 * Holds the page's next `method` request to `path` in the browser until `release`. A test that must see
 * the page while a write is under way then waits on the page, not on a delay that a busy machine may
 * outrun.
 */
export async function holdNext(page: Page, method: string, path: string): Promise<HeldRequest> {
  let open!: () => void;
  const gate = new Promise<void>((resolve) => (open = resolve));
  let arrive!: (request: Request) => void;
  const arrived = new Promise<Request>((resolve) => (arrive = resolve));
  let passed: Promise<void> = Promise.resolve();
  let taken = false;
  const matches = (url: URL) => url.pathname === path;
  const handler = async (route: Route) => {
    if (taken || route.request().method() !== method) return route.fallback();
    taken = true;
    arrive(route.request());
    passed = gate.then(() => route.continue()).catch(() => undefined);
    await passed;
  };
  await page.route(matches, handler);
  return {
    arrived,
    release: async () => {
      open();
      await passed;
      await page.unroute(matches, handler);
    },
  };
}
