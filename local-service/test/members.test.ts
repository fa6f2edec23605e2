import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, control, desktopToken, signInWithForm, exchange, start } from "./helpers.ts";

describe("members and invitations", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  let cleo: string;
  let home = 0;
  const members = (token = ada) => call(running.url, `/api/v1/databases/${home}/members`, { token });
  const invite = (email: unknown, token = ada) =>
    call(running.url, `/api/v1/databases/${home}/invitations`, { method: "POST", token, body: { properties: { email } } });

  before(async () => {
    running = await start();
  });
  beforeEach(async () => {
    await control(running.url, "/__control/reset");
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
    cleo = await desktopToken(running.url, "cleo@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
  });
  after(() => running.close());

  test("the owner sees owners first, then the others; other members get 403 and strangers 404", async () => {
    await control(running.url, "/__control/owner", { database_id: home, email: "cleo@example.test" });
    const answer = await members();
    assert.equal(answer.status, 200, answer.text);
    assert.deepEqual(
      answer.json.members.map((m: { role: string; user: { email: string } }) => [m.user.email, m.role]),
      [["ada@example.test", "owner"], ["cleo@example.test", "owner"], ["ben@example.test", "editor"]],
    );
    assert.deepEqual(answer.json.invitations, []);
    await control(running.url, "/__control/reset");
    ben = await desktopToken(running.url, "ben@example.test");
    cleo = await desktopToken(running.url, "cleo@example.test");
    assertErrorBody(await members(ben), 403, "forbidden");
    assertErrorBody(await members(cleo), 404, "not_found");
  });

  test("invitations: refusals name the reason, and nothing is written", async () => {
    const cases: [unknown, number, string][] = [
      ["", 422, "Email can't be blank."],
      ["   ", 422, "Email can't be blank."],
      ["not-an-address", 422, "Email is invalid."],
      ["a@b", 422, "Email is invalid."],
      ["<a@c.de>", 422, "Email is invalid."],
      ["Ada <a@c.de>", 422, "Email is invalid."],
      ["a@-c.de", 422, "Email is invalid."],
      ["a@c..de", 422, "Email is invalid."],
      [" BEN@example.test ", 422, "BEN@example.test is already a member of this database."],
      ["ada@example.test", 422, "ada@example.test is already a member of this database."],
    ];
    for (const [email, status, sentence] of cases) {
      const error = assertErrorBody(await invite(email), status, "validation_failed");
      assert.deepEqual(error.detail.details, [sentence], String(email));
    }
    assertErrorBody(await invite("new@example.test", ben), 403, "forbidden");
    assert.equal((await members()).json.invitations.length, 0);
    assert.equal(running.service.outbox.list().length, 0);
  });

  test("an existing user is added at once; a new address is invited once, by mail", async () => {
    const added = await invite("  Cleo@Example.test ");
    assert.equal(added.status, 201, added.text);
    assert.equal(added.json.status, "member_added");
    assert.equal(added.json.member.user.email, "cleo@example.test");
    assert.equal(added.json.member.role, "editor");

    const invited = await invite(" new.person@example.test ");
    assert.equal(invited.status, 201, invited.text);
    assert.equal(invited.json.status, "invitation_created");
    assert.equal(invited.json.invitation.email, "new.person@example.test");
    assert.deepEqual(invited.json.invitation.invited_by, { id: running.service.store.users.find({ email: "ada@example.test" })!.id, name: "Ada Lovelace" });
    const again = assertErrorBody(await invite("NEW.person@example.test"), 422, "validation_failed");
    assert.deepEqual(again.detail.details, ["An invitation for NEW.person@example.test is already pending."]);

    const mails = (await control(running.url, "/__control/outbox")).json.mails;
    assert.equal(mails.length, 1);
    assert.equal(mails[0].to, "new.person@example.test");
    assert.match(mails[0].subject, /Ada's home/);
  });

  test("signing in with an invited address creates the account and its memberships", async () => {
    await invite("new.person@example.test");
    const { code, verifier } = await signInWithForm(running.url, "New.Person@example.test", "desktop");
    const token = (await exchange(running.url, code, verifier)).json.access_token as string;
    const databases = (await call(running.url, "/api/v1/databases", { token })).json.databases;
    assert.deepEqual(databases.map((d: { name: string; role: string }) => [d.name, d.role]), [["Ada's home", "editor"]]);
    const answer = (await members()).json;
    assert.deepEqual(answer.invitations, []);
    assert.ok(answer.members.some((m: { user: { email: string; name: string } }) => m.user.email === "new.person@example.test" && m.user.name === ""));
  });

  test("removing a member and cancelling an invitation; an owner can't be removed", async () => {
    const invitation = (await invite("new.person@example.test")).json.invitation;
    const list = (await members()).json;
    const benMembership = list.members.find((m: { user: { email: string } }) => m.user.email === "ben@example.test");
    const adaMembership = list.members.find((m: { role: string }) => m.role === "owner");

    assertErrorBody(await call(running.url, `/api/v1/memberships/${adaMembership.id}`, { method: "DELETE", token: ada }), 422, "validation_failed");
    assertErrorBody(await call(running.url, `/api/v1/memberships/${adaMembership.id}`, { method: "DELETE", token: ben }), 403, "forbidden");
    assertErrorBody(await call(running.url, `/api/v1/memberships/${benMembership.id}`, { method: "DELETE", token: cleo }), 404, "not_found");
    assertErrorBody(await call(running.url, `/api/v1/database_invitations/${invitation.id}`, { method: "DELETE", token: ben }), 403, "forbidden");

    assert.equal((await call(running.url, `/api/v1/memberships/${benMembership.id}`, { method: "DELETE", token: ada })).status, 204);
    assert.equal((await call(running.url, `/api/v1/database_invitations/${invitation.id}`, { method: "DELETE", token: ada })).status, 204);
    assertErrorBody(await call(running.url, `/api/v1/databases/${home}`, { method: "PATCH", token: ben, body: { properties: { name: "x" } } }), 404, "not_found");
    const after = (await members()).json;
    assert.equal(after.members.length, 1);
    assert.deepEqual(after.invitations, []);
  });

  test("deleting a database removes its invitations", async () => {
    await invite("new.person@example.test");
    assert.equal((await call(running.url, `/api/v1/databases/${home}`, { method: "DELETE", token: ada })).status, 204);
    assert.equal(running.service.store.invitations.count({ database_id: home }), 0);
  });
});
