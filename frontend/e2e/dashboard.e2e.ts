// The dashboard in Chromium against the local service, the service's clock and the page's fixed:
// the test seed's figures, and a database dated around the clock for the relative texts.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { databaseId, signedIn, startItemsSite, type ItemsSite } from "./items-site";

const NOW = "2026-12-16T10:00:00Z";
let site: ItemsSite;
let session: Awaited<ReturnType<typeof signedIn>>;
let home: number;
let overview: number;

beforeAll(async () => {
  site = await startItemsSite({ seed: "dashboard", now: NOW });
  session = await signedIn(site, "ada@example.test");
  await session.page.clock.setFixedTime(new Date(NOW));
  home = await databaseId(session.page, site.api, "Ada's home");
  overview = await databaseId(session.page, site.api, "Ada's overview");
}, 180_000);
afterAll(async () => {
  await session?.context.close();
  await site?.close();
});

async function openDashboard(page: Page, database: number) {
  await page.goto(`/databases/${database}`);
  await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
  await page.waitForLoadState("networkidle");
}

const card = (page: Page, name: string) => page.getByRole("region", { name, exact: true });

describe("the dashboard", () => {
  it("sums up the test seed", async () => {
    const { page } = session;
    await openDashboard(page, home);
    const summary = card(page, "Database summary");
    expect(await summary.innerText()).toMatch(/3\s+items tracked/);
    for (const figure of [/3\s+categories/, /2\s+locations/, /1\s+owner\b/]) expect(await summary.innerText()).toMatch(figure);
    expect(await page.title()).toContain("Ada's home");

    const recent = card(page, "Recently added items");
    expect(await recent.getByRole("link").filter({ hasText: "HOME-" }).count()).toBe(3);
    await expect.poll(() => recent.getByText("3y ago").count()).toBe(3);

    const breakdown = card(page, "Breakdown");
    expect(await breakdown.getByRole("img").getAttribute("aria-label")).toBe("Total 3");
    expect(await breakdown.locator("li[title]").evaluateAll((rows) => rows.map((r) => r.getAttribute("title")))).toEqual([
      "Book - 33%",
      "Construction set - 33%",
      "Electronics - 33%",
    ]);
    await breakdown.getByRole("tab", { name: "Assigned to" }).click();
    expect(await breakdown.locator("li[title]").evaluateAll((rows) => rows.map((r) => r.getAttribute("title")))).toEqual(["Kitchen - 100%"]);

    const loans = card(page, "Out on loan");
    expect(await loans.innerText()).toContain("Loaned to Ben · 3 years ago");
    expect(await card(page, "Expiring soon").innerText()).toContain("Nothing about to lapse");
    expect(await card(page, "Recently expired").innerText()).toContain("No fresh expiries");
    const favourite = card(page, "Top tags").getByRole("link", { name: /favourite/ });
    expect(await favourite.getAttribute("title")).toBe("1 item");
  });

  it("reads the relative texts of a database dated around the clock", async () => {
    const { page } = session;
    await openDashboard(page, overview);
    const loans = card(page, "Out on loan");
    expect(await loans.getByRole("listitem").count()).toBe(5);
    const more = loans.getByRole("link", { name: "Show 1 more" });
    expect(await more.getAttribute("href")).toBe(`/databases/${overview}/items?loan=active`);
    expect(await loans.innerText()).toContain("Loaned to Ben · 1 year ago");
    expect(await loans.innerText()).toContain("Loaned to Cleo · 3 months ago");
    expect(await loans.innerText()).toContain("Loaned to Fay · yesterday");

    const breakdown = card(page, "Breakdown");
    expect(await breakdown.locator("li[title]").evaluateAll((rows) => rows.map((r) => r.getAttribute("title")))).toEqual([
      "Book - 26%",
      "Electronics - 26%",
      "Construction set - 21%",
      "Tool - 11%",
      "Other (3) - 16%",
    ]);
    expect(await breakdown.getByRole("img").getAttribute("aria-label")).toBe("Total 19");

    const expiring = await card(page, "Expiring soon").innerText();
    expect(expiring).toContain("Expires today");
    expect(expiring).toContain("Expires tomorrow (Dec 17, 2026)");
    expect(expiring).toContain("Expires in 20 days (Jan 5, 2027)");
    const expired = await card(page, "Recently expired").innerText();
    expect(expired).toContain("Expired yesterday (Dec 15, 2026)");
    expect(expired).toContain("Expired 12 days ago (Dec 4, 2026)");

    const tags = card(page, "Top tags");
    expect(await tags.getByRole("link").allInnerTexts()).toEqual(["garden\n8", "vintage\n7", "signed\n5", "kids\n3", "spare\n1"]);
    // The items page takes the tag from the address and then removes it: read from the link.
    const garden = tags.getByRole("link", { name: /garden/ });
    expect(new URL((await garden.getAttribute("href"))!, site.base).searchParams.get("tag")).toMatch(/^\d+$/);
    await garden.click();
    await page.waitForURL((url) => url.pathname === `/databases/${overview}/items`);
    await page.getByRole("link", { name: /Orchard pruning saw/ }).first().waitFor();
    await expect.poll(() => page.locator("[data-item-row-id]").count()).toBe(8);
  });

  it("moves between the breakdown tabs with the arrow keys", async () => {
    const { page } = session;
    await openDashboard(page, home);
    const breakdown = card(page, "Breakdown");
    await breakdown.getByRole("tab", { name: "Category" }).focus();
    await page.keyboard.press("ArrowRight");
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    expect(focused).toBe("Location");
    expect(await breakdown.getByRole("tab", { name: "Location" }).getAttribute("aria-selected")).toBe("true");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Assigned to");
  });
});
