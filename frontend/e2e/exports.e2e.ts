// The exports page on the website against the real local service and its export worker: a held
// export, its archive downloaded and read, its expiry, and a failed export.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { readZip } from "../../local-service/test/zip-reader";
import { controlRequest } from "./admin-control";
import { flashShown } from "./flash";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let databaseId = 0;

const history = () => page.getByRole("list", { name: "Export History" });
const startButton = () => page.getByRole("button", { name: "Start export" });

/** A request from the page itself, with its session cookie. */
function pageRequest(path: string, method = "GET"): Promise<{ status: number; body: any }> {
  return page.evaluate(
    async ({ url, method }) => {
      const response = await fetch(url, { method, credentials: "include", headers: { Accept: "application/json" } });
      return { status: response.status, body: await response.json() };
    },
    { url: `${site.api}/api/v1${path}`, method },
  );
}

beforeAll(async () => {
  site = await startSignedInSite();
  ({ page } = await site.newPage());
  databaseId = Number((await site.openDatabase(page, "ada@example.test", /Ada's home/)).split("/").pop());
  await page.goto(`/databases/${databaseId}/settings/exports`);
  await page.getByText("No exports yet").waitFor();
});

afterAll(async () => {
  await site?.close();
});

describe("exports on the website", () => {
  it("queues a held export: the row, the notice, a disabled Start and a refused second start", async () => {
    await controlRequest(site.service.url, "exports", { hold: true });
    await startButton().click();
    await flashShown(page, ["Export queued"]);
    await history().getByText("Queued").waitFor();
    await history().getByText("Pending").waitFor();
    await page.getByText("Export in progress").waitFor();
    expect(await startButton().isDisabled()).toBe(true);
    const second = await pageRequest(`/databases/${databaseId}/exports`, "POST");
    expect(second.status).toBe(409);
    expect(second.body.error.code).toBe("export_unavailable");
    expect(second.body.error.detail.reason).toBe("active_export_exists");
  });

  it("offers the released export for download as a zip of items.csv", async () => {
    await controlRequest(site.service.url, "exports", { release: true });
    const link = history().getByRole("link", { name: "Download" });
    await link.waitFor();
    expect(await startButton().isDisabled()).toBe(false);
    expect(await page.getByText("Export in progress").count()).toBe(0);
    const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
    expect(download.suggestedFilename()).toMatch(/^ada-s-home-export-.*\.zip$/);
    const entries = readZip(readFileSync((await download.path())!));
    const rows = entries.get("items.csv")!.toString("utf8").trimEnd().split("\r\n");
    expect(rows[0]).toMatch(/^item_tag,name,sub_text,category,/);
    // The test seed's home database holds three items.
    expect(rows.slice(1).map((row) => row.split(",")[0])).toEqual(["HOME-0001", "HOME-0002", "HOME-0003"]);
    // The page is still the app's.
    await page.getByRole("heading", { name: "Exports", level: 1 }).waitFor();
  });

  it("shows the archive removed once the clock passes its expiry, and its address answers 410", async () => {
    const listed = await pageRequest(`/databases/${databaseId}/exports`);
    const ready = listed.body.exports[0];
    await controlRequest(site.service.url, "clock", { now: (ready.expires_at + 60) * 1000 });
    try {
      await page.getByRole("button", { name: "Refresh" }).click();
      await history().getByText("Archive removed").waitFor();
      await history().getByText("Removed", { exact: true }).waitFor();
      expect(await history().getByRole("link", { name: "Download" }).count()).toBe(0);
      expect((await fetch(ready.download_url)).status).toBe(410);
    } finally {
      await controlRequest(site.service.url, "clock", { now: null });
    }
  });

  it("lists a failed export with its reason", async () => {
    await controlRequest(site.service.url, "exports", { fail: "The archive could not be written." });
    await startButton().click();
    await history().getByText("No archive").waitFor();
    await history().getByText("Failed", { exact: true }).waitFor();
    await history().getByText("The archive could not be written.").waitFor();
    expect(await startButton().isDisabled()).toBe(false);
  });

  it("keeps the user in the app when a listed archive has expired by the time Download is clicked", async () => {
    await startButton().click();
    const link = history().getByRole("link", { name: "Download" });
    await link.waitFor();
    const listed = await pageRequest(`/databases/${databaseId}/exports`);
    const ready = listed.body.exports.find((e: { status: string }) => e.status === "ready");
    const at = page.url();
    await controlRequest(site.service.url, "clock", { now: (ready.expires_at + 60) * 1000 });
    try {
      // The list on screen still offers it.
      await link.click();
      await flashShown(page, ["Download failed", "This archive has expired and was removed."], "error");
      expect(page.url()).toBe(at);
      await page.getByRole("heading", { name: "Exports", level: 1 }).waitFor();
      // The list is loaded again and shows what became of the archive.
      await history().locator(`[data-export-id="${ready.id}"]`).getByText("Archive removed").waitFor();
    } finally {
      await controlRequest(site.service.url, "clock", { now: null });
    }
  });
});
