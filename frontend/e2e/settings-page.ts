// What the database settings suites share: Ada signed in with her home database open, and a
// settings page opened by its path.
import type { Page } from "playwright-core";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

export interface AdaHome {
  site: SignedInSite;
  page: Page;
  /** The database shell's path ("/databases/3"). */
  home: string;
}

/** A signed-in site with one page, Ada's home database open in it. */
export async function startOnAdaHome(): Promise<AdaHome> {
  const site = await startSignedInSite();
  try {
    const { page } = await site.newPage();
    return { site, page, home: await site.openDatabase(page, "ada@example.test", /Ada's home/) };
  } catch (error) {
    await site.close();
    throw error;
  }
}

/** Opens a settings page of the database at `home` and waits until its list has loaded. */
export async function openSettingsPage(page: Page, home: string, path: string, title: string): Promise<void> {
  await page.goto(`${home}/settings/${path}`);
  await page.getByRole("heading", { name: title, level: 1 }).waitFor();
  await page.locator("[data-slot=page-loader]").waitFor({ state: "detached" });
}
