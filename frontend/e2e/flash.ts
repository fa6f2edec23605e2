// The page's flash notices, as the website suites meet them.
import type { Page } from "playwright-core";

/** Waits for a flash notice (with `description` in it, when given) and dismisses it. */
export async function seeFlash(page: Page, title: string, description?: string): Promise<void> {
  let toast = page.locator("[data-slot=flash-toast]").filter({ hasText: title });
  if (description) toast = toast.filter({ hasText: description });
  await toast.getByRole("button", { name: "Dismiss" }).click();
  await toast.waitFor({ state: "detached" });
}
