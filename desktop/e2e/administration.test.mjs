// Database administration inside the real app under Xvfb, through WebKitWebDriver, against the local
// service: an owner invites and removes members through the host's gateway (the service's own state
// read afterwards), and downloads an export's archive twice into the user's XDG download folder,
// the app's page staying where it was; an expired archive's link saves nothing and keeps the page.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { collectEvents, until } from "./webdriver.mjs";
import { CONTROL_HEADERS, pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";

let fixture;
let session;
let page;
let downloads;

before(async () => {
  fixture = await startSignedOutApp({
    name: "admin",
    testControl: true,
    env: { TZ: "UTC" },
    // The download folder as xdg-user-dirs records it.
    prepareHome: (home) => writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n'),
  });
  ({ session } = fixture);
  page = pageOf(session);
  downloads = join(fixture.home, "Downloads");
});

after(() => stopApp(fixture));

const control = async (path, body = {}) => {
  const answer = await fetch(`${fixture.serviceUrl}/__control/${path}`, { method: "POST", headers: CONTROL_HEADERS, body: JSON.stringify(body) });
  if (!answer.ok) throw new Error(`control ${path}: ${answer.status} ${await answer.text()}`);
  return answer.json();
};

// The service as a user sees it, with a session of its own (the app's token stays in the app).
async function serviceAs(email) {
  const { code } = await control("sign-in", { email, client_id: "desktop", code_challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM" });
  const exchanged = await fetch(`${fixture.serviceUrl}/api/v1/auth/exchange`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ properties: { code, code_verifier: "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk" } }),
  });
  const { access_token: token } = await exchanged.json();
  return async (path) => {
    const answer = await fetch(`${fixture.serviceUrl}/api/v1${path}`, { headers: { authorization: `Bearer ${token}` } });
    assert.equal(answer.status, 200, `GET ${path}`);
    return answer.json();
  };
}

const button = (name) => `//button[normalize-space()=${JSON.stringify(name)}]`;
const flash = (title, text) =>
  `//*[@data-slot='flash-toast' and contains(., ${JSON.stringify(title)}) and contains(., ${JSON.stringify(text)})]`;
const dismissFlashes = () => session.execute(`for (const b of document.querySelectorAll("[data-slot=flash-toast] button[aria-label=Dismiss]")) b.click();`);
const listTexts = (label) => session.execute(`return document.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})?.textContent ?? "";`);

async function typeInto(xpath, text) {
  await session.command("POST", `/element/${page.idOf(await page.find(xpath))}/value`, { text });
}

describe("database administration in the desktop app", () => {
  let shell;
  let databaseId;
  let ada;

  test("an owner reaches the members page from the settings hub", async () => {
    await page.signIn();
    shell = await page.openDatabase("Ada's home");
    databaseId = Number(shell.split("/").pop());
    ada = await serviceAs("ada@example.test");
    await page.clickLink(`${shell}/settings`, "the settings link");
    await page.clickLink(`${shell}/settings/members`, "the Members tile");
    await until(async () => (await page.path()) === `${shell}/settings/members`, { what: "the members page" });
    await until(async () => (await listTexts("Current access")).includes("ben@example.test"), { what: "the members" });
  });

  test("invites an existing user and a new address through the gateway", async () => {
    const cases = [
      ["cleo@example.test", "Added member"],
      ["  new.person@example.test ", "Invitation sent"],
    ];
    for (const [address, outcome] of cases) {
      await page.click(button("Invite member"));
      await page.find("//input[@id='member-email']", "the address field");
      await until(() => session.execute("return document.activeElement?.id === 'member-email';"), { what: "the focus in the address field" });
      await typeInto("//input[@id='member-email']", address);
      await page.click(button("Send invite"));
      await page.find(flash(outcome, address.trim()), `the "${outcome}" flash`);
      await dismissFlashes();
    }
    const { members, invitations } = await ada(`/databases/${databaseId}/members`);
    assert.ok(members.some((m) => m.user.email === "cleo@example.test" && m.role === "editor"), JSON.stringify(members));
    assert.deepEqual(invitations.map((i) => i.email), ["new.person@example.test"]);
    const { mails } = await control("outbox");
    assert.deepEqual(mails.map((m) => m.to), ["new.person@example.test"]);
    await until(async () => (await listTexts("Pending invitations")).includes("new.person@example.test"), { what: "the pending invitation" });
  });

  test("removes a member after the confirmation; the member no longer sees the database", async () => {
    const cleo = await serviceAs("cleo@example.test");
    assert.ok((await cleo("/databases")).databases.some((d) => d.id === databaseId), "Cleo sees the database first");
    await page.click("//button[@aria-label='Remove cleo@example.test']", "Cleo's remove button");
    await page.find("//*[@role='alertdialog' and contains(., 'Remove Cleo')]", "the confirmation");
    await page.click("//*[@role='alertdialog']//button[normalize-space()='Remove member']", "the confirm button");
    await page.find(flash("Removed member", "cleo@example.test"), "the removed flash");
    await dismissFlashes();
    const { members } = await ada(`/databases/${databaseId}/members`);
    assert.ok(!members.some((m) => m.user.email === "cleo@example.test"), JSON.stringify(members));
    assert.ok(!(await cleo("/databases")).databases.some((d) => d.id === databaseId), "Cleo no longer sees it");
    await until(async () => !(await listTexts("Current access")).includes("cleo@example.test"), { what: "the row to go" });
  });

  describe("exports", () => {
    let archive;
    let events;
    const exportsPage = () => `${shell}/settings/exports`;

    // The page still shown where it was, with its bridge: the link did not replace it.
    async function assertPageKept() {
      assert.equal(await page.path(), exportsPage());
      assert.match(await session.command("GET", "/url"), /^trovena:\/\/localhost\//);
      assert.equal(await session.execute("return typeof window.__TROVENA_SHELL__;"), "object");
      await page.find("//*[normalize-space()='Export History']", "the history card");
    }

    test("Start export, then Download saves the archive as its name in the download folder", async () => {
      await page.clickLink(`${shell}/settings`, "the settings link");
      await page.clickLink(exportsPage(), "the Exports tile");
      await page.find("//*[normalize-space()='No exports yet']", "the empty history");
      events = await collectEvents(session, "shell:download");
      await page.click(button("Start export"));
      // The page polls every 5 s while the export is being built.
      await page.find("//a[normalize-space()='Download']", "the Download link", 30000);
      [archive] = (await ada(`/databases/${databaseId}/exports`)).exports;
      assert.equal(archive.status, "ready");
      const expected = Buffer.from(await (await fetch(archive.download_url)).arrayBuffer());
      assert.equal(expected.subarray(0, 4).toString("latin1"), "PK\u0003\u0004");

      const names = [archive.archive_filename, archive.archive_filename.replace(/\.zip$/, " (2).zip")];
      for (const [index, name] of names.entries()) {
        await page.click("//a[normalize-space()='Download']", "the Download link");
        const finished = await until(async () => {
          const done = (await events()).filter((event) => event.event === "finished");
          return done.length === index + 1 && done[index];
        }, { what: `the download of ${name}` });
        assert.equal(finished.path, join(downloads, name));
        assert.ok(readFileSync(finished.path).equals(expected), `${name} holds the archive`);
        await assertPageKept();
      }
      assert.deepEqual(readdirSync(downloads).sort(), [...names].sort());
      assert.deepEqual((await events()).filter((event) => event.event === "failed"), []);
    });

    test("an expired archive's link saves nothing, says why, and keeps the page", async () => {
      // The page drew its link before the archive expired; nothing active, so it does not poll.
      await control("clock", { now: (archive.expires_at + 60) * 1000 });
      assert.equal((await fetch(archive.download_url)).status, 410);
      const before = (await events()).length;
      await page.click("//a[normalize-space()='Download']", "the Download link");
      const failed = await until(async () => {
        const all = await events();
        return all.length > before && all.slice(before).find((event) => event.event === "failed");
      }, { what: "the failed download" });
      assert.equal(failed.url, archive.download_url);
      assert.match(failed.error, /410/);
      await assertPageKept();
      assert.equal(readdirSync(downloads).length, 2, readdirSync(downloads).join(", "));
      await control("clock", { now: null });
    });
  });
});
