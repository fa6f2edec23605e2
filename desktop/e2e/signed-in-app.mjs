// The app under test with a local service of its own: an isolated home, the service started with a
// seed, the app's configuration pointing at it, a stand-in for the user's browser that completes the
// host's browser sign-in as one user, and the app under WebKitWebDriver. Also the few page helpers
// every suite of the signed-in app uses.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { Session, WAIT_MS, until, untilSettled, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const SERVICE_BIN = fileURLToPath(new URL("../../local-service/bin/local-service.mjs", import.meta.url));
export const CONTROL_HEADERS = { "content-type": "application/json", "x-trovena-test-control": "1" };

/** The local service on a free port: `seed`, `now` (stops its clock), `testControl`. */
export async function startService({ data, seed = "test", now, testControl = false }) {
  const args = [SERVICE_BIN, "--port", "0", "--seed", seed, "--quiet", "--data", data];
  if (now) args.push("--now", now);
  if (testControl) args.push("--test-control");
  const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`local-service did not start: ${output}`)), 30000);
    const onData = (chunk) => {
      output += chunk;
      const ready = /local-service: listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (ready) {
        clearTimeout(timer);
        resolve(ready[1]);
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.once("exit", (code) => reject(new Error(`local-service exited with ${code}: ${output}`)));
  });
  return { child, url };
}

// The user's browser: records every address it is asked to open (when `opened` names a file), and
// for the service's sign-in page does what the user would: submits the form (its hidden fields and
// the e-mail) and follows the redirect back to the app's loopback listener. The app hands over the
// sign-in page as a local forwarding page; the browser goes on to the page's link, and records that.
export function signInBrowserScript({ serviceUrl, email = "ada@example.test", opened }) {
  const record = (line) => (opened ? `appendFileSync(${JSON.stringify(opened)}, ${line} + "\\n");` : "");
  return `#!${process.execPath}
const { appendFileSync, readFileSync } = require("node:fs");
const { fileURLToPath } = require("node:url");
const unescape = (text) => text.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
let url = process.argv[2];
if (url.startsWith("file:")) {
  const link = /<a href="([^"]*)"/.exec(readFileSync(fileURLToPath(url), "utf8"));
  if (link) url = unescape(link[1]);
}
${record("url")}
if (!url.startsWith(${JSON.stringify(serviceUrl)} + "/start?")) process.exit(0);
(async () => {
  const page = await (await fetch(url)).text();
  const form = new URLSearchParams();
  for (const [, name, value] of page.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
    form.set(name, unescape(value));
  }
  form.set("email", ${JSON.stringify(email)});
  const back = await fetch(${JSON.stringify(serviceUrl)} + "/start", { method: "POST", body: form });
  ${record('"callback answered " + back.status')}
})();
`;
}

/**
 * Starts the service and the app, signed out, with the page and its bridge loaded.
 * `name` names the temporary home; `env` (or `env(home)`) adds to the app's environment; `prepareHome(home)` runs
 * before the app starts; `recordOpened` keeps the browser's addresses in `opened`; `serviceUrl` names a
 * service the caller runs instead of one of the app's own.
 */
export async function startSignedOutApp({ name, seed, now, testControl, email = "ada@example.test", env = {}, recordOpened = false, prepareHome, serviceUrl }) {
  const app = process.env.TROVENA_APP;
  if (!app || !existsSync(app)) throw new Error("TROVENA_APP names the built app");
  if (!process.env.DISPLAY) throw new Error("no X display (scripts/with-test-services provides one)");
  const fixture = { home: mkdtempSync(join(tmpdir(), `trovena-e2e-${name}-`)) };
  const { home } = fixture;
  try {
    fixture.opened = recordOpened ? join(home, "opened.txt") : undefined;
    if (fixture.opened) writeFileSync(fixture.opened, "");
    if (serviceUrl) fixture.serviceUrl = serviceUrl;
    else ({ child: fixture.service, url: fixture.serviceUrl } = await startService({ data: join(home, "service"), seed, now, testControl }));
    const browser = join(home, "browser.cjs");
    writeFileSync(browser, signInBrowserScript({ serviceUrl: fixture.serviceUrl, email, opened: fixture.opened }));
    chmodSync(browser, 0o755);
    const configDir = join(home, "config", "io.trovena.desktop");
    mkdirSync(configDir, { recursive: true });
    writeFileSync(join(configDir, "config.json"), JSON.stringify({ backend_origin: fixture.serviceUrl }, null, 2));
    await prepareHome?.(home);
    fixture.session = await Session.start({ app, env: isolatedAppEnv(home, { BROWSER: browser, ...(typeof env === "function" ? env(home) : env) }) });
    await until(() => fixture.session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"), {
      what: "the page and its bridge",
    });
  } catch (error) {
    await stopApp(fixture).catch((stopError) => console.error(stopError.message));
    throw error;
  }
  return fixture;
}

/** Whether a process still runs; a zombie has ended, only its status is still to be collected. */
function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const state = stat.charAt(stat.lastIndexOf(")") + 2);
    return state !== "Z" && state !== "X";
  } catch {
    return false;
  }
}

/**
 * Ends the app, its driver and the service, and removes the home; bounded in time. An app still
 * running `exitWithin` ms after its session ended is killed, and the stop fails once the rest is
 * cleaned up.
 */
export async function stopApp(fixture, { exitWithin = 15000 } = {}) {
  const { session, service, home } = fixture ?? {};
  const pid = await session?.appPid().catch(() => undefined);
  let timer;
  await Promise.race([session?.stop(), new Promise((resolve) => (timer = setTimeout(resolve, 15000)))]);
  // Left running, the timer would hold the test's process for the rest of its 15 s.
  clearTimeout(timer);
  let lingered;
  if (pid) {
    await until(() => !running(pid), { what: "the app to exit", timeout: exitWithin }).catch((error) => (lingered = error));
    if (lingered) {
      try {
        process.kill(Number(pid), "SIGKILL");
      } catch {
        // Ended meanwhile.
      }
    }
  }
  if (service && service.exitCode === null) {
    const exited = new Promise((resolve) => service.once("exit", resolve));
    service.kill("SIGTERM");
    // A connection the app left open must not hold the run up.
    const stuck = setTimeout(() => service.kill("SIGKILL"), 10000);
    await exited;
    clearTimeout(stuck);
  }
  // The web view's processes may still be writing their caches for a moment after the session ended;
  // a folder they keep filling is left behind rather than failing the run.
  if (home) {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (error) {
      console.error(`left ${home} behind: ${error.message}`);
    }
  }
  if (lingered) throw new Error(`the app (pid ${pid}) was still running after its session ended (${lingered.message}); killed`);
}

/** Page helpers over one session. */
export function pageOf(session) {
  const path = () => session.execute("return location.pathname;");
  const idOf = (element) => Object.values(element)[0];
  const find = (xpath, what = xpath, timeout = WAIT_MS) =>
    until(
      async () => {
        const found = await session.command("POST", "/elements", { using: "xpath", value: xpath });
        return found.length > 0 && found[0];
      },
      { what, timeout },
    );
  // Made once the element has stopped moving, and retried while it is not clickable yet (covered by
  // a drawer still closing); the click stays the driver's own, so a control that never becomes
  // clickable fails the test.
  const click = async (xpath, what = xpath, timeout = WAIT_MS) => {
    await until(
      async () => {
        const element = await find(xpath, what, timeout);
        await untilSettled(session, element);
        await session.command("POST", `/element/${idOf(element)}/click`, {});
        return true;
      },
      { what: `a click on ${what}`, timeout, interval: 200 },
    );
  };
  // The shown one of the links to `href` (the sidebar keeps collapsed copies of its links).
  const clickLink = async (href, what = href) => {
    await until(
      async () => {
        const link = await session.execute(
          `return [...document.querySelectorAll("a")].find((a) => a.getAttribute("href") === arguments[0] && a.getBoundingClientRect().height > 0) ?? null;`,
          href,
        );
        if (!link) return false;
        await untilSettled(session, link);
        await session.command("POST", `/element/${idOf(link)}/click`, {});
        return true;
      },
      { what: `a click on ${what}`, interval: 200 },
    );
  };
  const focusWindow = async () => {
    const pid = await session.appPid();
    const [id] = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
    await xdotool("windowfocus", "--sync", id);
  };

  /** "Sign in with browser" on the sign-in page, until the database list shows. */
  const signIn = async () => {
    await until(async () => (await path()) === "/login", { what: "the sign-in page" });
    await click("//button[normalize-space()='Sign in with browser']", "the sign-in button");
    await until(async () => (await path()) === "/databases", { what: "the database list" });
  };

  /** Opens a database from the list; resolves with the shell's path ("/databases/3"). */
  const openDatabase = async (name) => {
    await click(`//a[contains(., ${JSON.stringify(name)})]`, name);
    return until(async () => {
      const at = await path();
      return /^\/databases\/\d+$/.test(at) && at;
    }, { what: "the database shell" });
  };

  return { path, idOf, find, click, clickLink, focusWindow, signIn, openDatabase };
}
