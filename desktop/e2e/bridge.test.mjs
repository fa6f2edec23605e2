// The bridge's long messages in the real app under Xvfb, through WebKitWebDriver: a call whose
// strings run to megabytes reaches the host in slices and arrives with the same value, calls keep
// the order they were made in, slices that do not make up a message are refused, and members a
// message's text gives twice are refused where a record or the message itself holds them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Session, until, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;
const MALFORMED = "malformed command call: expected the bridge's message";

let session;
let home;

before(async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  home = mkdtempSync(join(tmpdir(), "trovena-e2e-bridge-"));
  session = await Session.start({ app, env: isolatedAppEnv(home) });
  await waitForBridge();
});

after(async () => {
  await session?.stop();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

function waitForBridge() {
  return until(
    () => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"),
    { what: "the page and its bridge", timeout: 60000 },
  );
}

// Defined in the page: long(n, seed) is a string of n code units with ASCII, Latin-1, CJK, NUL and
// surrogate pairs, some of them across every megabyte boundary; made in the page, not sent by the driver.
const LONG_TEXT = `window.long = (n, seed) => {
  const pieces = ["abc", "\\u00e9", "\\u4e2d", "\\u0000", "\\ud83d\\ude00", "\\"\\\\", String(seed)];
  let text = "";
  for (let i = 0; text.length < n; i++) text += pieces[(i * 3 + seed) % pieces.length];
  text = text.slice(0, n);
  for (let at = 1 << 20; at + 1 < text.length; at += 1 << 20) text = text.slice(0, at - 1) + "\\ud83d\\ude00" + text.slice(at + 1);
  return text.toWellFormed();
};
window.served = async (name) => (await window.__TROVENA_SHELL__.invoke("shell:served_calls", {})).filter((call) => call.name === name);`;

// Runs `body` (the text of an async function of `shell` and `inputs`, with `long` and `served` defined) in the page; its value comes back.
function inPage(body, ...args) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${LONG_TEXT}
     (async (shell, ...inputs) => { ${body} })(window.__TROVENA_SHELL__, ...Array.from(arguments).slice(0, -1))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    ...args,
  );
}

describe("long strings", () => {
  test("arrive with the same value, one or several to a call, across slice boundaries", async () => {
    const outcome = await inPage(`
      const results = [];
      for (const [n, seed] of [[256 * 1024 - 1, 0], [256 * 1024, 1], [(1 << 20) + 1, 2], [3 * (1 << 20) + 17, 3]]) {
        const text = long(n, seed);
        results.push((await shell.invoke("shell:path_basename", { path: text })) === text);
      }
      const first = long(400 * 1024, 4);
      const second = long(2 * (1 << 20), 5);
      const joined = await shell.invoke("shell:path_join", { paths: [first, second] });
      results.push(joined === first + "/" + second);
      // The host had the same values in hand, not just something that gives back the same.
      const [{ args }] = (await served("shell:path_join")).slice(-1);
      results.push(args.paths.length === 2 && args.paths[0] === first && args.paths[1] === second);
      return results;`);
    assert.deepEqual(outcome, { ok: true, value: Array(6).fill(true) });
  });

  test("a bytes payload of megabytes reaches the command", async () => {
    const outcome = await inPage(`return shell.invoke("shell:path_basename", new Uint8Array(3 << 20));`);
    assert.deepEqual(outcome, {
      ok: false,
      error: "command shell:path_basename expects a JSON object, not a bytes payload",
    });
  });

  test("a long string with a lone surrogate is refused as before", async () => {
    const outcome = await inPage(`return shell.invoke("shell:path_basename", { path: "a".repeat(300 * 1024) + "\\ud800" });`);
    assert.deepEqual(outcome, { ok: false, error: MALFORMED });
  });
});

describe("order", () => {
  test("no later call overtakes a long one, and the long one overtakes none before it", async () => {
    const outcome = await inPage(`
      const calls = [
        ["shell:path_dirname", { path: "/order/0/x" }],
        ["shell:path_basename", { path: long(3 << 20, 6) }],
        ["shell:path_dirname", { path: "/order/2/x" }],
        ["shell:path_dirname", { path: "/order/3/x" }],
        ["shell:path_basename", { path: long(300 * 1024, 7) }],
        ["shell:path_dirname", { path: "/order/5/x" }],
      ];
      const answers = await Promise.allSettled(calls.map(([name, args]) => shell.invoke(name, args)));
      const names = new Set(["shell:path_dirname", "shell:path_basename"]);
      const served = (await shell.invoke("shell:served_calls", {})).filter((call) => names.has(call.name)).slice(-6);
      return {
        answers: answers.map((answer) => answer.status),
        order: served.map((call) => calls.findIndex(([name, args]) => name === call.name && args.path === call.args.path)),
      };`);
    assert.deepEqual(outcome, { ok: true, value: { answers: Array(6).fill("fulfilled"), order: [0, 1, 2, 3, 4, 5] } });
  });

  test("a refused long call lets the calls behind it through", async () => {
    const outcome = await inPage(`
      const refused = shell.invoke("shell:window_set_size", { width: long(1 << 20, 8), height: 1 });
      const after = shell.invoke("shell:path_dirname", { path: "/after/refused/x" });
      return [await refused.catch((e) => e), await after];`);
    assert.deepEqual(outcome, {
      ok: true,
      value: ["shell:window_set_size not allowed: window `main` holds no grant `window:set-size`", "/after/refused"],
    });
  });
});

describe("slices that make up no message", () => {
  // Posted as they are (with the bridge's key), as only a faulty page would.
  const post = (messages) =>
    inPage(
      `const answers = [];
       for (const message of inputs[0]) {
         answers.push(await shell.__post(message).then((value) => ({ value }), (e) => ({ error: JSON.parse(e.message) })));
       }
       return answers;`,
      messages,
    );
  const slice = (sequence, part, text = "abc") => ({ sequence, part, text });
  const finish = (sequence, paths = '[["args","path"]]') => ({
    sequence,
    message: JSON.stringify({ cmd: "shell:path_basename", args: { path: null } }),
    paths,
  });
  const taken = { value: null };
  const refused = { error: MALFORMED };

  const cases = [
    ["a whole sequence is answered by its command", [slice(1, 0, "a"), slice(1, 0, "bc"), finish(1)], [taken, taken, { value: '"abc"' }]],
    ["a part skipped", [slice(2, 0), slice(2, 2), finish(2)], [taken, refused, refused]],
    ["a sequence that begins past its first part", [slice(3, 1), finish(3)], [refused, refused]],
    ["finished before its slices", [finish(4)], [refused]],
    ["a path that does not lead to the string's place", [slice(5, 0), finish(5, '[["args","name"]]')], [taken, refused]],
    ["a slice with a lone surrogate", [slice(6, 0, "a\ud800b"), finish(6)], [refused, refused]],
    ["a slice without text", [{ sequence: 7, part: 0 }, finish(7)], [refused, refused]],
    ["a sequence that is not a whole number", [slice(8.5, 0), finish(8.5)], [refused, refused]],
    ["a second sequence cuts off the first", [slice(9, 0), slice(10, 0, "new"), finish(9)], [taken, taken, refused]],
    ["an array", [[1, 0, "abc"]], [refused]],
  ];
  for (const [what, messages, answers] of cases) {
    test(what, async () => {
      assert.deepEqual(await post(messages), { ok: true, value: answers });
    });
  }

  test("a sequence left unfinished goes with the page", async () => {
    assert.deepEqual(await post([slice(11, 0, "before")]), { ok: true, value: [taken] });
    await session.command("POST", "/refresh", {});
    await waitForBridge();
    assert.deepEqual(await post([slice(11, 0, "after"), finish(11)]), { ok: true, value: [taken, { value: '"after"' }] });
    assert.deepEqual(await post([slice(12, 0, "before")]), { ok: true, value: [taken] });
    await session.command("POST", "/refresh", {});
    await waitForBridge();
    assert.deepEqual(await post([finish(12)]), { ok: true, value: [refused] });
  });
});

describe("members given twice", () => {
  // Posted as text (or as slices and their message) with the bridge's key, as no page's invoke
  // could: JSON.stringify never repeats a member.
  const post = (messages) =>
    inPage(
      `const answers = [];
       for (const message of inputs[0]) {
         answers.push(await shell.__post(message).then((value) => ({ value: JSON.parse(value) }), (e) => ({ error: JSON.parse(e.message) })));
       }
       return answers.at(-1);`,
      messages,
    );
  // The service on loopback, which no refused request may reach.
  let service;
  const received = [];
  before(async () => {
    service = createServer((request, response) => {
      received.push(`${request.method} ${request.url}`);
      response.writeHead(200, { "content-type": "application/json" }).end("{}");
    });
    await new Promise((resolve) => service.listen(0, "127.0.0.1", resolve));
    const origin = `http://127.0.0.1:${service.address().port}`;
    const set = await session.invoke("set_backend_origin", { origin });
    assert.equal(set.ok, true, JSON.stringify(set));
  });
  after(() => new Promise((resolve) => (service ? service.close(resolve) : resolve())));

  const twiceMethod = "invalid args `request` for command `desktop_api_request`: duplicate field `method`";
  const longBody = "b".repeat(300 * 1024);

  const cases = [
    [
      "a record's member is refused with the reader's message",
      ['{"cmd":"desktop_api_request","args":{"request":{"method":"GET","path":"/user","method":"DELETE"}}}'],
      { error: twiceMethod },
    ],
    [
      "so it is in a message whose long string came in slices",
      [
        { sequence: 100, part: 0, text: longBody },
        {
          sequence: 100,
          message: '{"cmd":"desktop_api_request","args":{"request":{"method":"POST","path":"/x","body":null,"method":"DELETE"}}}',
          paths: '[["args","request","body"]]',
        },
      ],
      { error: twiceMethod },
    ],
    ["the message's own member makes it malformed", ['{"cmd":"shell:path_basename","args":{"path":"/a/b"},"args":{"path":"/c/d"}}'], { error: MALFORMED }],
  ];
  for (const [what, messages, answer] of cases) {
    test(what, async () => {
      const served = received.length;
      assert.deepEqual(await post(messages), { ok: true, value: answer });
      assert.deepEqual(received.slice(served), [], "nothing reached the service");
    });
  }

  test("the same request given once reaches the service", async () => {
    const answer = await post(['{"cmd":"desktop_api_request","args":{"request":{"method":"GET","path":"/user"}}}']);
    assert.equal(answer.ok && "value" in answer.value, true, JSON.stringify(answer));
    assert.deepEqual(received.slice(-1), ["GET /api/v1/user"]);
  });

  test("a map's member keeps its last value", async () => {
    const printing = '{"printers":[{"external_id":"e","name":"n","system_name":"s","capabilities":{"c":1,"c":2}}]}';
    const saved = await post([`{"cmd":"save_desktop_printing_config","args":{"printing":${printing}}}`]);
    assert.equal(saved.ok, true, JSON.stringify(saved));
    assert.deepEqual(saved.value.value?.printing?.printers?.[0]?.capabilities, { c: 2 }, JSON.stringify(saved.value));
  });
});
