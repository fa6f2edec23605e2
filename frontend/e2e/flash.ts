// The page's flash notices, as the website suites meet them.
//
// A notice leaves by itself after a few seconds, and a test process starved on a busy machine can
// look later than that. So every context records each notice as the page shows it, and the suites
// wait on that record, never on the notice still being on screen.
import type { BrowserContext, ElementHandle, Page } from "playwright-core";

declare global {
  interface Window {
    __flashesShown?: Element[];
  }
}

/** Runs in every document before its own scripts: keeps every notice the page ever shows. */
function recordFlashes(): void {
  const shown: Element[] = (window.__flashesShown = []);
  const keep = (node: Node) => {
    if (!(node instanceof Element)) return;
    if (node.matches("[data-slot=flash-toast]")) shown.push(node);
    shown.push(...node.querySelectorAll("[data-slot=flash-toast]"));
  };
  new MutationObserver((records) => {
    for (const record of records) record.addedNodes.forEach(keep);
  }).observe(document, { childList: true, subtree: true });
}

export async function recordFlashesIn(context: BrowserContext): Promise<void> {
  await context.addInitScript(recordFlashes);
}

/**
 * Waits until the page has shown a notice with all of `texts` in it (as Playwright's `hasText`
 * matches: case and runs of white space aside), and takes it off the record, so a second wait for
 * the same words needs a second notice. `tone` narrows it to one kind of notice.
 */
export async function flashShown(page: Page, texts: string[], tone?: string): Promise<ElementHandle<Element>> {
  try {
    const found = await page.waitForFunction(
      ({ texts, tone }) => {
        const plain = (text: string) => text.replace(/\s+/g, " ").trim().toLowerCase();
        const shown = window.__flashesShown ?? [];
        const at = shown.findIndex((toast) => {
          const text = plain(toast.textContent ?? "");
          return (!tone || toast.getAttribute("data-tone") === tone) && texts.every((part) => text.includes(plain(part)));
        });
        return at < 0 ? false : shown.splice(at, 1)[0];
      },
      { texts, tone },
    );
    return found.asElement() as ElementHandle<Element>;
  } catch (error) {
    const seen = await page
      .evaluate(() => (window.__flashesShown ?? []).map((toast) => toast.textContent))
      .catch(() => ["(the page could not be read)"]);
    throw new Error(`no notice with ${JSON.stringify(texts)} was shown; the unclaimed ones: ${JSON.stringify(seen)}`, { cause: error });
  }
}

/** Waits for a flash notice (with `description` in it, when given) and dismisses it if it is still up. */
export async function seeFlash(page: Page, title: string, description?: string): Promise<void> {
  const toast = await flashShown(page, description ? [title, description] : [title]);
  // Clicked from inside the page: the notice may leave by itself at any moment, and a click sent
  // from here could then land on whatever lies beneath it.
  await toast.evaluate((element) => (element.querySelector("button[aria-label=Dismiss]") as HTMLButtonElement | null)?.click());
  await page.waitForFunction((element) => !element.isConnected, toast);
}
