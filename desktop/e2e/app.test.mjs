// The real app under Xvfb, driven through WebKitWebDriver: window, embedded assets, bridge, grants
// and the menu's accelerators.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Session, until, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;
const dist = process.env.TROVENA_WEB_DIST;
const defaultOrigin = process.env.TROVENA_DEFAULT_BACKEND_ORIGIN;
const origin = "trovena://localhost";

let session;
let home;
let opened;

before(async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
  home = mkdtempSync(join(tmpdir(), "trovena-e2e-"));
  // The URL opener honours $BROWSER: this one records what it was asked to open.
  opened = join(home, "opened.txt");
  const browser = join(home, "browser.sh");
  writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(browser, 0o755);
  const env = isolatedAppEnv(home, { BROWSER: browser });
  session = await Session.start({ app, env });
  await waitForBridge();
});

after(async () => {
  await session?.stop();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

function waitForBridge() {
  return until(
    () => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"),
    // A loaded machine and a sanitised build start slowly.
    { what: "the page and its bridge", timeout: 60000 },
  );
}

async function appWindow() {
  // By process: other tests may have windows of their own on the same display.
  const pid = await session.appPid();
  const ids = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
  assert.equal(ids.length, 1, "one visible window");
  return ids[0];
}

function fetchText(path) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then(async (r) => done({ status: r.status, type: r.headers.get("content-type"), text: await r.text() }),
                              (e) => done({ error: String(e) }));`,
    path,
  );
}

const startPage = () => readFileSync(join(dist, "index.html"), "utf8");
const mainScript = () => startPage().match(/<script type="module"[^>]*src="([^"]+)"/)[1];

describe("main window", () => {
  test("is titled Trovena and opens at 1280×860", async () => {
    const id = await appWindow();
    assert.equal(await xdotool("getwindowname", id), "Trovena");
    const rect = await session.command("GET", "/window/rect");
    assert.deepEqual([rect.width, rect.height], [1280, 860]);
  });

  test("cannot be made smaller than 960×640 but can grow", async () => {
    await session.command("POST", "/window/rect", { width: 700, height: 500 });
    const small = await session.command("GET", "/window/rect");
    assert.deepEqual([small.width, small.height], [960, 640]);
    await session.command("POST", "/window/rect", { width: 1500, height: 1000 });
    const large = await session.command("GET", "/window/rect");
    assert.deepEqual([large.width, large.height], [1500, 1000]);
    await session.command("POST", "/window/rect", { width: 1280, height: 860 });
  });
});

describe("embedded assets", () => {
  test("the start page is the bundle's index.html", async () => {
    assert.equal(await session.command("GET", "/url"), `${origin}/`);
    const root = await fetchText("/");
    assert.equal(root.status, 200);
    assert.match(root.type, /^text\/html/);
    assert.equal(root.text, startPage());
  });

  test("a deep route is answered with the start page", async () => {
    await session.command("POST", "/url", { url: `${origin}/databases/3/settings/general` });
    await waitForBridge();
    assert.equal(await session.execute("return location.pathname;"), "/databases/3/settings/general");
    const route = await fetchText("/databases/3/settings/general");
    assert.equal(route.text, startPage());
  });

  test("a percent-encoded path is decoded before the lookup", async () => {
    const script = mainScript();
    const encoded = script.replace("/assets/", "/%61ssets/");
    assert.notEqual(encoded, script);
    const plain = await fetchText(script);
    const decoded = await fetchText(encoded);
    assert.match(decoded.type, /^text\/javascript/);
    assert.equal(decoded.text, plain.text);
    assert.notEqual(decoded.text, startPage());
  });
});

describe("bridge", () => {
  test("get_backend_origin makes the round trip", async () => {
    assert.deepEqual(await session.invoke("get_backend_origin", {}), { ok: true, value: defaultOrigin });
  });

  const rejections = [
    ["an unknown command", "get_backend_origins", {}, "Command get_backend_origins not found"],
    [
      "a missing argument",
      "set_backend_origin",
      {},
      "invalid args `origin` for command `set_backend_origin`: command set_backend_origin missing required key origin",
    ],
    [
      "a built-in outside the grants",
      "shell:window_set_size",
      { width: 800, height: 600 },
      "shell:window_set_size not allowed: window `main` holds no grant `window:set-size`",
    ],
    ["a mailto: URL for the opener", "shell:open_url", { url: "mailto:someone@example.com" }, "not allowed to open url mailto:someone@example.com"],
  ];
  for (const [what, command, args, message] of rejections) {
    test(`${what} is rejected with a plain string`, async () => {
      assert.deepEqual(await session.invoke(command, args), { ok: false, type: "string", error: message });
    });
  }

  test("an https URL goes to the browser", async () => {
    assert.deepEqual(await session.invoke("shell:open_url", { url: "https://example.com/help" }), { ok: true, value: null });
    const lines = await until(() => existsSync(opened) && readFileSync(opened, "utf8"), { what: "the browser" });
    assert.equal(lines, "https://example.com/help\n");
  });

  test("the window's theme reaches the page's colour scheme", async () => {
    // The web UI follows the colour scheme in its "system" mode and sets the window's theme itself;
    // with a chosen theme it leaves the window alone while the test changes it.
    await session.execute(`localStorage.setItem("trovena.theme", "light");`);
    await session.command("POST", "/url", { url: `${origin}/` });
    await waitForBridge();
    const dark = () => session.execute("return matchMedia('(prefers-color-scheme: dark)').matches;");
    const initially = await dark();
    assert.deepEqual(await session.invoke("shell:window_set_theme", { theme: "dark" }), { ok: true, value: null });
    await until(dark, { what: "a dark colour scheme" });
    assert.deepEqual(await session.invoke("shell:window_set_theme", { theme: "light" }), { ok: true, value: null });
    await until(async () => !(await dark()), { what: "a light colour scheme" });
    assert.deepEqual(await session.invoke("shell:window_set_theme", { theme: null }), { ok: true, value: null });
    await until(async () => (await dark()) === initially, { what: "the system's colour scheme" });
    assert.deepEqual(await session.invoke("shell:window_set_background_color", { color: "#15171f" }), { ok: true, value: null });
    const bad = await session.invoke("shell:window_set_background_color", { color: "dark" });
    assert.equal(bad.error, "invalid args `color` for command `shell:window_set_background_color`: invalid colour `dark`: expected #rrggbb or #rrggbbaa");
  });

  test("the shell records the built-ins it served, not the refused ones", async () => {
    const served = await session.invoke("shell:served_calls", {});
    assert.equal(served.ok, true);
    const names = served.value.map((call) => call.name);
    assert.ok(
      served.value.some((call) => call.name === "shell:open_url" && call.args.url === "https://example.com/help"),
      JSON.stringify(served.value),
    );
    assert.ok(!names.includes("shell:window_set_size"));
    assert.ok(
      served.value.some((call) => call.name === "shell:window_set_background_color" && call.args.color === "#15171f"),
    );
  });
});

// Real pointer and key input at an element of the page: its centre in window coordinates (the web view
// sits below the menu bar, at the window's bottom left).
async function elementInWindow(selector) {
  return session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: Math.round(r.left + r.width / 2), y: Math.round(window.outerHeight - window.innerHeight + r.top + r.height / 2) };`,
    selector,
  );
}

async function addToPage(html) {
  await session.execute(
    `const holder = document.createElement("div");
     holder.style.cssText = "position:fixed;top:120px;left:120px;z-index:2147483647;background:#fff;padding:8px";
     holder.innerHTML = arguments[0];
     document.body.append(holder);`,
    html,
  );
}

describe("links", () => {
  test("a Ctrl+click on an https link opens the browser; a mailto link in a new window is dropped", async () => {
    await addToPage(
      `<a id="e2e-mail" target="_blank" href="mailto:someone@example.com">mail</a><br><br>` +
        `<a id="e2e-https" href="https://example.com/ctrl-click">https</a>`,
    );
    const id = await appWindow();
    await xdotool("windowfocus", "--sync", id);
    const mail = await elementInWindow("#e2e-mail");
    await xdotool("mousemove", "--window", id, String(mail.x), String(mail.y), "click", "1");
    const link = await elementInWindow("#e2e-https");
    await xdotool("mousemove", "--window", id, String(link.x), String(link.y), "keydown", "ctrl", "click", "1", "keyup", "ctrl");
    const lines = await until(() => existsSync(opened) && readFileSync(opened, "utf8").includes("ctrl-click") && readFileSync(opened, "utf8"), {
      what: "the browser",
    });
    assert.equal(lines, "https://example.com/help\nhttps://example.com/ctrl-click\n");
    assert.match(await session.command("GET", "/url"), /^trovena:\/\/localhost\//);
  });
});

describe("edit menu", () => {
  test("select all, cut, paste, undo and redo act on the focused field", async () => {
    await addToPage(`<input id="e2e-edit" value="catalogue">`);
    const id = await appWindow();
    await xdotool("windowfocus", "--sync", id);
    const field = await elementInWindow("#e2e-edit");
    await xdotool("mousemove", "--window", id, String(field.x), String(field.y), "click", "1");
    const value = () => session.execute(`return document.querySelector("#e2e-edit").value;`);
    const press = async (keys, expected) => {
      await xdotool("key", "--clearmodifiers", keys);
      await until(async () => (await value()) === expected, { what: `${keys} giving "${expected}"` });
    };
    // The edit menu's accelerators act in the app's process on whatever the web process has focused
    // and selected by then: on a busy machine the click and the selection can still be on their way.
    const state = () =>
      session.execute(`const field = document.querySelector("#e2e-edit");
        return [document.activeElement === field, field.selectionStart, field.selectionEnd].join(",");`);
    await until(async () => (await state()).startsWith("true,"), { what: "the field to have the focus" });
    await xdotool("key", "--clearmodifiers", "ctrl+a");
    await until(async () => (await state()) === "true,0,9", { what: "ctrl+a selecting the whole field" });
    await press("ctrl+x", "");
    await press("ctrl+v", "catalogue");
    await press("ctrl+v", "cataloguecatalogue");
    await press("ctrl+z", "catalogue");
    await press("ctrl+shift+z", "cataloguecatalogue");
  });
});

describe("menu", () => {
  test("Ctrl+1, Ctrl+2 and Ctrl+3 pressed on the keyboard arrive as menu:navigate", async () => {
    await session.executeAsync(`const done = arguments[arguments.length - 1];
      window.__menuEvents = [];
      window.__TROVENA_SHELL__.listen("menu:navigate", (payload) => window.__menuEvents.push(payload)).then(() => done(true));`);
    const id = await appWindow();
    await xdotool("windowfocus", "--sync", id);
    const expected = [];
    for (const [keys, page] of [
      ["ctrl+1", "dashboard"],
      ["ctrl+2", "items"],
      ["ctrl+3", "settings"],
    ]) {
      await xdotool("key", "--clearmodifiers", keys);
      expected.push(page);
      const events = await until(
        async () => {
          const received = await session.execute("return window.__menuEvents;");
          return received.length >= expected.length && received;
        },
        { what: `menu:navigate ${page}` },
      );
      assert.deepEqual(events, expected);
    }
  });

  test("Ctrl+R reloads the page", async () => {
    await session.execute("window.__beforeReload = true;");
    const id = await appWindow();
    await xdotool("windowfocus", "--sync", id);
    await xdotool("key", "--clearmodifiers", "ctrl+r");
    await until(() => session.execute("return window.__beforeReload === undefined && document.readyState === 'complete';"), {
      what: "the reload",
    });
    await waitForBridge();
  });
});

describe("other pages", () => {
  test("calls from a page outside the app's own content are refused", async () => {
    const page = join(home, "foreign.html");
    writeFileSync(page, "<!doctype html><title>elsewhere</title><p>elsewhere</p>");
    await session.command("POST", "/url", { url: `file://${page}` });
    await until(() => session.execute("return document.readyState === 'complete';"), { what: "the foreign page" });
    const result = await session.executeAsync(`const done = arguments[arguments.length - 1];
      window.webkit.messageHandlers.shell.postMessage(JSON.stringify({ cmd: "get_backend_origin", args: {} }))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: error.message }));`);
    assert.deepEqual(result, {
      ok: false,
      error: `commands are only accepted from the application's own pages, not from file://${page}`,
    });
    await session.command("POST", "/url", { url: `${origin}/` });
    await waitForBridge();
  });
});

describe("process control", () => {
  // Last: the app under the driver ends here.
  test("shell:relaunch starts the executable again and ends the running app", async () => {
    const before = await session.appPid();
    // Later than the script's answer: the app is gone once the call is served.
    await session.execute(`setTimeout(() => window.__TROVENA_SHELL__.invoke("shell:relaunch", {}), 200); return true;`);
    const next = await until(
      async () => {
        const ids = (await xdotool("search", "--onlyvisible", "--class", "trovena").catch(() => "")).split("\n").filter(Boolean);
        for (const id of ids) {
          const pid = await xdotool("getwindowpid", id).catch(() => "");
          if (pid && pid !== before) return pid;
        }
        return false;
      },
      { what: "the relaunched app's window" },
    );
    await until(() => !existsSync(`/proc/${before}`), { what: "the first app to end" });
    process.kill(Number(next), "SIGTERM");
  });
});
