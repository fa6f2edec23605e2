// The members page on the website against the real local service: invitations of every kind, a
// new address that signs in from another browser, removal, and the page a mere member sees.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { controlRequest } from "./admin-control";
import { seeFlash } from "./flash";
import { startOnAdaHome } from "./settings-page";
import type { SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let home: string;

const drawer = () => page.locator("[data-slot=drawer]");
const currentAccess = () => page.getByRole("list", { name: "Current access" });
const pending = () => page.getByRole("list", { name: "Pending invitations" });

async function invite(address: string): Promise<void> {
  await page.getByRole("button", { name: "Invite member" }).click();
  await page.getByLabel("Email address").fill(address);
  await page.getByRole("button", { name: "Send invite" }).click();
}

beforeAll(async () => {
  ({ site, page, home } = await startOnAdaHome());
  await page.goto(`${home}/settings/members`);
  await currentAccess().waitFor();
});

afterAll(async () => {
  await site?.close();
});

describe("members and invitations on the website", () => {
  it("refuses an existing member with the service's sentence and keeps the drawer open", async () => {
    await invite("  ben@example.test ");
    await drawer().getByText("ben@example.test is already a member of this database.").waitFor();
    expect(await page.locator("[data-slot=flash-toast]").count()).toBe(0);
    await drawer().getByRole("button", { name: "Cancel" }).click();
    await drawer().waitFor({ state: "detached" });
  });

  it("adds an existing user at once and invites a new address by one mail", async () => {
    await invite("cleo@example.test");
    await seeFlash(page, "Added member", "cleo@example.test");
    await currentAccess().getByText("Cleo Diaz").waitFor();
    await invite("new.person@example.test");
    await seeFlash(page, "Invitation sent", "new.person@example.test");
    await pending().getByText("new.person@example.test").waitFor();
    await pending().getByText("Invited by Ada Lovelace").waitFor();
    const { mails } = await controlRequest(site.service.url, "outbox");
    expect(mails.map((m: { to: string }) => m.to)).toEqual(["new.person@example.test"]);
  });

  it("cancels an invitation after the confirmation", async () => {
    await page.getByRole("button", { name: "Cancel invitation for new.person@example.test" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("Cancel invitation for new.person@example.test?").waitFor();
    await dialog.getByRole("button", { name: "Cancel invitation" }).click();
    await seeFlash(page, "Cancelled invitation", "new.person@example.test");
    await page.getByText("No pending invitations.").waitFor();
  });

  it("opens the invite drawer with Shift+N, focused on the address, and not while typing in it", async () => {
    await page.getByRole("heading", { name: "Members", level: 1 }).click();
    await page.keyboard.press("Shift+N");
    await drawer().waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("member-email");
    await page.keyboard.type("new.person@example.test");
    expect(await page.getByLabel("Email address").inputValue()).toBe("new.person@example.test");
    await page.keyboard.press("Enter");
    await seeFlash(page, "Invitation sent", "new.person@example.test");
    await drawer().waitFor({ state: "detached" });
  });

  it("lets the invited address sign in elsewhere and find the database, until its removal", async () => {
    const other = await site.newPage();
    try {
      await site.signIn(other.page, "new.person@example.test");
      await other.page.goto("/databases");
      await other.page.getByRole("link", { name: /Ada's home/ }).waitFor();

      await page.reload();
      await currentAccess().getByText("new.person@example.test").first().waitFor();
      await page.getByText("No pending invitations.").waitFor();
      await page.getByRole("button", { name: "Remove new.person@example.test" }).click();
      const dialog = page.getByRole("alertdialog");
      // The account has no name yet: the address stands in for it.
      await dialog.getByText("Remove new.person@example.test?").waitFor();
      await dialog.getByRole("button", { name: "Remove member" }).click();
      await seeFlash(page, "Removed member", "new.person@example.test");

      await other.page.reload();
      await other.page.getByRole("heading", { level: 1 }).first().waitFor();
      expect(await other.page.getByRole("link", { name: /Ada's home/ }).count()).toBe(0);
    } finally {
      await other.context.close();
    }
  });

  it("shows a member the warning and asks nothing about members", async () => {
    const member = await site.newPage();
    const asked: string[] = [];
    member.page.on("request", (request) => {
      if (/\/api\/v1\/databases\/\d+\/members/.test(request.url())) asked.push(request.url());
    });
    try {
      await site.signIn(member.page, "ben@example.test");
      await member.page.goto(`${home}/settings/members`);
      await member.page.getByText("Owner access required").waitFor();
      await member.page.keyboard.press("Shift+N");
      expect(await member.page.locator("[data-slot=drawer]").count()).toBe(0);
      expect(await member.page.getByRole("button", { name: "Invite member" }).count()).toBe(0);
      expect(asked).toEqual([]);
    } finally {
      await member.context.close();
    }
  });
});
