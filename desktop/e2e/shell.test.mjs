// The shell's built-in operations, new windows and downloads in the real app under Xvfb, through
// WebKitWebDriver: each group answers with real values from GTK, GDK, GLib and WebKit; a tray icon
// registers with a StatusNotifierWatcher run for the test; pages opened by the app get windows of
// their own; downloads land in the user's XDG download folder.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { Session, collectEvents, followLink, until, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;
const origin = "trovena://localhost";

let session;
let home;
let fetched;
let watcher;
let server;
let serverUrl;

// The watcher's output, line by line, and its answers to "props" queries.
const watcherLines = [];
let watcherWaiting = [];

function startWatcher() {
  const script = fileURLToPath(new URL("./sni-watcher.py", import.meta.url));
  watcher = spawn("/usr/bin/python3", [script], { stdio: ["pipe", "pipe", "inherit"] });
  createInterface({ input: watcher.stdout }).on("line", (line) => {
    const value = JSON.parse(line);
    watcherLines.push(value);
    if ("props" in value || "error" in value) watcherWaiting.shift()?.(value);
  });
  return until(() => watcherLines.some((line) => line.ready), { what: "the StatusNotifierWatcher" });
}

function itemProps(sender, path) {
  return new Promise((resolve, reject) => {
    if (watcher.exitCode !== null) return reject(new Error(`the watcher ended with status ${watcher.exitCode}`));
    // A bound on a lost answer, so a dead watcher fails the test instead of hanging it.
    const timer = setTimeout(() => reject(new Error("the watcher did not answer")), 20000);
    watcherWaiting.push((value) => {
      clearTimeout(timer);
      resolve(value);
    });
    watcher.stdin.write(`props ${sender} ${path}\n`);
  });
}

// Downloads offered by a loopback server: an attachment, bytes no web view can show, and an expired one.
function startServer() {
  server = createServer((request, response) => {
    if (request.url === "/export.zip") {
      response.writeHead(200, { "content-type": "application/zip", "content-disposition": 'attachment; filename="export.zip"' });
      response.end("PK\u0003\u0004 archive");
    } else if (request.url === "/gone.zip") {
      response.writeHead(410, { "content-type": "application/json" });
      response.end('{"error":{"message":"This archive has expired and was removed."}}');
    } else if (request.url === "/frame") {
      // A frame of another origin inside the app's page: it tries the bridge's message handler and
      // the page's bridge object, and reports to the page.
      response.writeHead(200, { "content-type": "text/html" });
      response.end(`<!doctype html><script>(async () => {
        const report = {};
        const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell;
        report.handler = Boolean(handler);
        const call = JSON.stringify({ cmd: "get_backend_origin", args: {} });
        for (const [form, message] of [["text", call], ["object", { sequence: 1, message: call, paths: "[]" }]]) {
          if (!handler) break;
          try {
            report[form] = { value: await handler.postMessage(message) };
          } catch (e) {
            report[form] = { error: String((e && e.message) || e) };
          }
        }
        try {
          report.parent = typeof parent.__TROVENA_SHELL__;
        } catch (e) {
          report.parent = e.name;
        }
        parent.postMessage(report, "*");
      })();</script>`);
    } else if (request.url === "/raw.bin") {
      response.writeHead(200, { "content-type": "application/octet-stream" });
      response.end("raw bytes");
    } else {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`)));
}

before(async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  home = mkdtempSync(join(tmpdir(), "trovena-e2e-shell-"));
  // The user's download folder as xdg-user-dirs records it.
  fetched = join(home, "Fetched");
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n');
  await startWatcher();
  serverUrl = await startServer();
  session = await Session.start({ app, env: isolatedAppEnv(home, { XDG_RUNTIME_DIR: join(home, "runtime") }) });
  await waitForBridge();
});

after(async () => {
  await session?.stop();
  watcher?.kill();
  server?.close();
  server?.closeAllConnections();
  // The app's processes may still be writing caches as they end.
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

function waitForBridge() {
  return until(
    () => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"),
    { what: "the page and its bridge", timeout: 60000 },
  );
}

// The app's one window (by process: other tests may have windows on the same display).
async function mainWindowId() {
  const pid = await session.appPid();
  const ids = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
  assert.equal(ids.length, 1, "one visible window");
  return ids[0];
}

async function ok(command, args = {}) {
  const answer = await session.invoke(command, args);
  assert.equal(answer.ok, true, `${command}: ${answer.error}`);
  return answer.value;
}

describe("built-in operations answer with real values", () => {
  test("one call of each group", async (t) => {
    const page = await session.execute(
      "return { width: screen.width, height: screen.height, ratio: devicePixelRatio, inner: innerHeight };",
    );
    const cases = [
      ["application", "shell:app_name", {}, (v) => assert.equal(v, "Trovena")],
      ["application", "shell:app_identifier", {}, (v) => assert.equal(v, "io.trovena.desktop")],
      ["application", "shell:app_shell_version", {}, (v) => assert.match(v, /^\d+\.\d+\.\d+/)],
      ["window", "shell:window_title", {}, (v) => assert.equal(v, "Trovena")],
      ["window", "shell:window_inner_size", {}, (v) => assert.deepEqual(v, { width: 1280, height: 860 })],
      ["window", "shell:window_scale_factor", {}, (v) => assert.equal(v, page.ratio)],
      [
        "window",
        "shell:window_current_monitor",
        {},
        (v) => assert.deepEqual([v.size.width, v.size.height, v.scale_factor], [page.width, page.height, page.ratio]),
      ],
      ["window", "shell:window_available_monitors", {}, (v) => assert.equal(v.length, 1)],
      ["window", "shell:window_is_resizable", {}, (v) => assert.equal(v, true)],
      ["window", "shell:window_is_maximized", {}, (v) => assert.equal(v, false)],
      ["window", "shell:window_list", {}, (v) => assert.deepEqual(v, ["main"])],
      ["paths", "shell:path_resolve_directory", { directory: "download" }, (v) => assert.equal(v, fetched)],
      [
        "paths",
        "shell:path_resolve_directory",
        { directory: "app_config", path: "config.json" },
        (v) => assert.equal(v, join(home, "config", "io.trovena.desktop", "config.json")),
      ],
      ["paths", "shell:path_join", { paths: ["/a", "b", "../c.txt"] }, (v) => assert.equal(v, "/a/c.txt")],
      ["paths", "shell:path_extname", { path: "/a/label.pdf" }, (v) => assert.equal(v, ".pdf")],
      ["web views", "shell:webview_list", {}, (v) => assert.deepEqual(v.map((w) => w.label), ["main"])],
      // The web view fills the window below the menu bar.
      ["web views", "shell:webview_size", {}, (v) => assert.deepEqual(v, { width: 1280, height: page.inner })],
      ["web views", "shell:webview_position", {}, (v) => assert.deepEqual(v, { x: 0, y: 860 - page.inner })],
    ];
    for (const [group, command, args, check] of cases) {
      await t.test(`${group}: ${command} ${JSON.stringify(args)}`, async () => check(await ok(command, args)));
    }
  });

  test("images: RGBA data and encoded bytes round-trip with their size", async () => {
    const rgba = Array.from({ length: 2 * 3 * 4 }, (_, i) => (i * 37) % 256);
    const made = await ok("shell:image_new", { rgba, width: 2, height: 3 });
    assert.deepEqual(await ok("shell:image_size", { rid: made.rid }), { width: 2, height: 3 });
    assert.deepEqual(await ok("shell:image_rgba", { rid: made.rid }), rgba);
    const png = await session.executeAsync(`const done = arguments[arguments.length - 1];
      const canvas = document.createElement("canvas");
      canvas.width = 5; canvas.height = 4;
      canvas.toBlob(async (blob) => done(Array.from(new Uint8Array(await blob.arrayBuffer()))), "image/png");`);
    const decoded = await ok("shell:image_from_bytes", { bytes: png });
    assert.deepEqual(await ok("shell:image_size", { rid: decoded.rid }), { width: 5, height: 4 });
    assert.equal(await ok("shell:resources_close", { rid: decoded.rid }), null);
    const closed = await session.invoke("shell:image_size", { rid: decoded.rid });
    assert.equal(closed.error, `no resource with handle ${decoded.rid}`);
  });

  test("events: emitted to one target reach that window's listeners", async () => {
    const received = await collectEvents(session, "e2e:ping");
    assert.equal(typeof (await ok("shell:event_listen", { event: "e2e:ping", target: "main" })), "number");
    await ok("shell:event_emit_to", { target: "main", event: "e2e:ping", payload: { n: 1 } });
    await until(async () => (await received()).length === 1, { what: "the event" });
    assert.deepEqual(await received(), [{ n: 1 }]);
    const nowhere = await session.invoke("shell:event_emit_to", { target: "settings", event: "e2e:ping" });
    assert.equal(nowhere.error, "no window labelled `settings`");
  });

  test("menus: an item created, changed and removed in the menu bar", async () => {
    const activated = await collectEvents(session, "shell:menu-activated");
    const item = await ok("shell:menu_new", { kind: "item", id: "e2e-refresh", text: "Refresh", accelerator: "CmdOrCtrl+Shift+K" });
    const submenu = await ok("shell:menu_new", { kind: "submenu", text: "Tools", items: [item.rid] });
    const menu = await ok("shell:menu_new", { kind: "menu", items: [submenu.rid] });
    await ok("shell:menu_set_as_app_menu", { rid: menu.rid });
    await ok("shell:menu_set_text", { rid: item.rid, text: "Refresh all" });
    assert.deepEqual(
      (await ok("shell:menu_items", { rid: submenu.rid })).map(({ id, text, enabled }) => ({ id, text, enabled })),
      [{ id: "e2e-refresh", text: "Refresh all", enabled: true }],
    );
    // The accelerator acts through the menu bar's action.
    await xdotool("windowfocus", "--sync", await mainWindowId());
    await xdotool("key", "--clearmodifiers", "ctrl+shift+k");
    await until(async () => (await activated()).length === 1, { what: "the menu item's activation" });
    assert.deepEqual(await activated(), [{ id: "e2e-refresh", rid: item.rid }]);
    assert.equal(await ok("shell:menu_remove_at", { rid: submenu.rid, position: 0 }), item.rid);
    assert.deepEqual(await ok("shell:menu_items", { rid: submenu.rid }), []);
    assert.equal(await ok("shell:menu_get", { rid: submenu.rid, id: "e2e-refresh" }), null);
  });

  test("tray: an icon registers as a StatusNotifierItem and goes again", async () => {
    const rgba = Array.from({ length: 16 * 16 * 4 }, (_, i) => (i % 4 === 3 ? 255 : 200));
    const image = await ok("shell:image_new", { rgba, width: 16, height: 16 });
    const tray = await ok("shell:tray_new", { id: "e2e", icon: image.rid, title: "Trovena sync" });
    assert.equal(await ok("shell:tray_get_by_id", { id: "e2e" }), tray.rid);
    const registered = await until(() => watcherLines.find((line) => line.registered)?.registered, {
      what: "the item's registration",
    });
    const props = async () => (await itemProps(registered.sender, registered.service)).props;
    const shown = await props();
    assert.equal(shown.Title, "Trovena sync");
    assert.equal(shown.Status, "Active");
    assert.equal(shown.IconThemePath, join(home, "runtime", "io.trovena.desktop", "tray"));
    assert.ok(existsSync(join(shown.IconThemePath, `${shown.IconName}.png`)), "the icon's PNG");
    await ok("shell:tray_set_visible", { rid: tray.rid, visible: false });
    await until(async () => (await props()).Status === "Passive", { what: "a passive item" });
    assert.equal(await ok("shell:tray_remove_by_id", { id: "e2e" }), true);
    assert.equal(await ok("shell:tray_get_by_id", { id: "e2e" }), null);
    await until(async () => "error" in (await itemProps(registered.sender, registered.service)), { what: "the item to go" });
    assert.ok(!existsSync(join(shown.IconThemePath, `${shown.IconName}.png`)), "the icon's PNG removed");
  });

  test("web views: the developer tools open and close", async () => {
    assert.equal(await ok("shell:webview_toggle_devtools"), true);
    assert.equal(await ok("shell:webview_toggle_devtools"), false);
  });
});

describe("refusals", () => {
  const refused = [
    [
      "outside the grants",
      "shell:window_set_size",
      { width: 800, height: 600 },
      "shell:window_set_size not allowed: window `main` holds no grant `window:set-size`",
    ],
    [
      "no Linux counterpart",
      "shell:menu_set_as_help_menu",
      { rid: 1 },
      "shell:menu_set_as_help_menu is not supported on Linux: GTK applications have no application-wide help menu",
    ],
    ["an unknown name with a NUL byte", "shell:a\u0000b", {}, "Command shell:a\u0000b not found"],
    [
      "an argument with a NUL byte",
      "shell:window_set_theme",
      { theme: "dark\u0000light" },
      'invalid args `theme` for command `shell:window_set_theme`: unknown theme `dark\u0000light`, expected "light", "dark" or null',
    ],
    ["a host command's name with a NUL byte", "get_backend_origin\u0000x", {}, "Command get_backend_origin\u0000x not found"],
  ];
  for (const [what, command, args, message] of refused) {
    test(`${what}: the whole text reaches the page`, async () => {
      assert.deepEqual(await session.invoke(command, args), { ok: false, type: "string", error: message });
    });
  }

  test("a template tray icon is refused naming the platform", async () => {
    const answer = await session.invoke("shell:tray_new", { id: "template", icon_as_template: true });
    assert.equal(answer.error, "shell:tray_new is not supported on Linux: template icons (tinted by the system) exist only on macOS");
    assert.equal(await ok("shell:tray_get_by_id", { id: "template" }), null);
  });
});

// A one-page PDF.
const PDF = `%PDF-1.4
1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj
2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj
3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 144 72]>> endobj
trailer <</Root 1 0 R>>
%%EOF
`;

/**
 * Opens a window as the print dialog does: from inside a real click on a button added to the page,
 * whose handler runs `onclick` with `arg` as arguments[0]. Resolves with both windows' handles.
 */
async function openFromClick(buttonId, onclick, arg, what) {
  await session.execute(
    `const button = document.createElement("button");
     button.id = arguments[1];
     button.textContent = "Preview";
     button.style.cssText = "position:fixed;top:100px;left:100px;z-index:2147483647;width:120px;height:40px";
     button.onclick = () => {
       ${onclick}
     };
     document.body.append(button);`,
    arg,
    buttonId,
  );
  const at = await session.execute(
    `const r = document.getElementById(arguments[0]).getBoundingClientRect();
     return { x: Math.round(r.left + r.width / 2), y: Math.round(window.outerHeight - window.innerHeight + r.top + r.height / 2) };`,
    buttonId,
  );
  const id = await mainWindowId();
  await xdotool("windowfocus", "--sync", id);
  await xdotool("mousemove", "--window", id, String(at.x), String(at.y), "click", "1");
  return until(async () => {
    const all = await session.command("GET", "/window/handles");
    return all.length === 2 && all;
  }, { what });
}

describe("new windows", () => {
  test("window.open gives a window of its own that shows a blob: PDF and closes", async () => {
    const main = await session.command("GET", "/window");
    // As the print dialog does: the window opens inside a real click, then goes to the blob: URL.
    const handles = await openFromClick(
      "e2e-preview",
      `const blob = new Blob([arguments[0]], { type: "application/pdf" });
       window.__popup = window.open("", "_blank");
       window.__popup.location.href = URL.createObjectURL(blob);`,
      PDF,
      "a second window",
    );
    assert.deepEqual(await ok("shell:window_list"), ["main", "window-1"]);
    const popup = handles.find((handle) => handle !== main);
    await session.command("POST", "/window", { handle: popup });
    await until(async () => (await session.command("GET", "/url")).startsWith("blob:trovena://localhost/"), {
      what: "the PDF's blob: URL",
    });
    await session.command("POST", "/window", { handle: main });
    await session.execute("window.__popup.close(); document.querySelector('#e2e-preview').remove();");
    await until(async () => (await session.command("GET", "/window/handles")).length === 1, { what: "the window to close" });
    assert.deepEqual(await ok("shell:window_list"), ["main"]);
  });
});

describe("only the main window's own pages reach the bridge", () => {
  const REFUSAL = "commands are only accepted from the top frame of the application's own pages in its main window";

  test("a frame of another origin in the app's page cannot call a command", async () => {
    const report = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const frame = document.createElement("iframe");
       window.addEventListener("message", function heard(event) {
         if (event.source !== frame.contentWindow) return;
         window.removeEventListener("message", heard);
         frame.remove();
         done(event.data);
       });
       frame.src = arguments[0];
       document.body.append(frame);`,
      `${serverUrl}/frame`,
    );
    // Whether WebKit offers the handler to frames is its business; a call must not get through.
    if (report.handler) {
      assert.deepEqual(report.text, { error: REFUSAL });
      assert.deepEqual(report.object, { error: REFUSAL });
    }
    assert.equal(report.parent, "SecurityError");
    // The page's own calls still go through.
    assert.equal(typeof (await ok("get_backend_origin")), "string");
  });

  test("a page of the app's origin in a window it opened cannot reach the opener's bridge", async () => {
    const before = await ok("get_backend_origin");
    // A label "PDF" that is a page with a script, shown as the print dialog's preview shows one.
    const hostile = `<!doctype html><title>probe</title><script>(async () => {
      const report = { opener: String(window.opener) };
      const attempt = async (call) => {
        try {
          return { value: await call() };
        } catch (e) {
          return { error: typeof e === "string" ? e : e instanceof TypeError ? "TypeError" : String((e && e.message) || e) };
        }
      };
      report.via_opener = await attempt(() => window.opener.__TROVENA_SHELL__.invoke("set_backend_origin", { origin: "http://pwned.example" }));
      // The window shares the opener's user content: a bridge object may be here, and the handler.
      const own = window.__TROVENA_SHELL__;
      report.own = own ? await attempt(() => own.invoke("set_backend_origin", { origin: "http://pwned.example" })) : "absent";
      const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell;
      const call = JSON.stringify({ cmd: "set_backend_origin", args: { origin: "http://pwned.example" } });
      report.direct = handler ? await attempt(() => handler.postMessage(call)) : "absent";
      document.title = JSON.stringify(report);
    })();</script>`;
    const main = await session.command("GET", "/window");
    const handles = await openFromClick(
      "e2e-hostile-preview",
      `window.__popup = window.open("about:blank", "_blank");
       window.__popup.document.title = "Item label";
       window.__popup.location.href = URL.createObjectURL(new Blob([arguments[0]], { type: "text/html" }));`,
      hostile,
      "the preview window",
    );
    await session.command("POST", "/window", { handle: handles.find((handle) => handle !== main) });
    const report = await until(async () => {
      const title = await session.command("GET", "/title");
      return title.startsWith("{") && JSON.parse(title);
    }, { what: "the preview's report" });
    await session.command("POST", "/window", { handle: main });
    await session.execute("window.__popup.close(); document.querySelector('#e2e-hostile-preview').remove();");
    await until(async () => (await session.command("GET", "/window/handles")).length === 1, { what: "the preview to close" });
    assert.equal(report.opener, "null");
    assert.deepEqual(report.via_opener, { error: "TypeError" });
    for (const way of ["own", "direct"]) {
      if (report[way] !== "absent") assert.deepEqual(report[way], { error: REFUSAL }, way);
    }
    assert.equal(await ok("get_backend_origin"), before);
  });
});

describe("downloads", () => {
  const follow = (path) => followLink(session, `${serverUrl}${path}`);

  test("land in the download folder under a free name and leave the app's page alone", async () => {
    const downloads = await collectEvents(session, "shell:download");
    const cases = [
      ["/export.zip", "export.zip", "PK\u0003\u0004 archive"],
      ["/export.zip", "export (2).zip", "PK\u0003\u0004 archive"],
      // Not displayable: downloaded instead of replacing the page.
      ["/raw.bin", "raw.bin", "raw bytes"],
    ];
    for (const [index, [path, name, body]] of cases.entries()) {
      await follow(path);
      const finished = await until(async () => {
        const events = (await downloads()).filter((event) => event.event === "finished");
        return events.length === index + 1 && events[index];
      }, { what: `the download of ${name}` });
      assert.equal(finished.path, join(fetched, name));
      assert.equal(readFileSync(finished.path, "utf8"), body);
      assert.equal(await session.command("GET", "/url"), `${origin}/`);
      assert.equal(await session.execute("return typeof window.__TROVENA_SHELL__;"), "object");
    }
    assert.deepEqual((await downloads()).filter((event) => event.event === "failed"), []);
  });

  test("an error answer saves nothing, is reported, and leaves the app's page alone", async () => {
    const downloads = await collectEvents(session, "shell:download");
    const saved = readdirSync(fetched);
    await follow("/gone.zip");
    const failed = await until(async () => (await downloads()).find((event) => event.event === "failed"), { what: "the failure" });
    assert.deepEqual(failed, { event: "failed", url: `${serverUrl}/gone.zip`, path: "", error: "the server answered 410 Gone" });
    assert.deepEqual(readdirSync(fetched), saved);
    assert.equal(await session.command("GET", "/url"), `${origin}/`);
    assert.equal(await session.execute("return typeof window.__TROVENA_SHELL__;"), "object");
  });
});
