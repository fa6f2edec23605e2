// A small WebDriver client over HTTP for WebKitWebDriver, and the start and stop of the app under it.
import { spawn, execFile } from "node:child_process";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { createServer } from "node:net";
import { promisify } from "node:util";
import { descendants, ended } from "../../test-support/proc.mjs";

const exec = promisify(execFile);

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The environment of an app under test: its own home and XDG folders below `home`, so nothing of
// the machine's own configuration, log or keyring folders is read or written.
export function isolatedAppEnv(home, extra = {}) {
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_STATE_HOME: join(home, "state"),
    XDG_CACHE_HOME: join(home, "cache"),
    NO_AT_BRIDGE: "1",
    // The web process may still be writing Mesa's shader cache into the temporary home after the app
    // has ended, which then cannot be removed; a fresh home gains nothing from that cache anyway.
    // A run that names a kept folder in MESA_SHADER_CACHE_DIR (the benchmarks, which should not pay
    // llvmpipe's shader compiles a user pays once) keeps the cache there, outside the home.
    ...(process.env.MESA_SHADER_CACHE_DIR ? {} : { MESA_SHADER_CACHE_DISABLE: "true" }),
    ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "detect_leaks=0",
    ...extra,
  };
}

// The benchmarks measure what a user sees after the first start: llvmpipe's shader compiles go to a
// cache folder kept between runs (as a user's is), unless MESA_SHADER_CACHE_DIR names another.
export function keepShaderCacheForBenchmarks() {
  process.env.MESA_SHADER_CACHE_DIR ||= join(tmpdir(), "trovena-bench-shader-cache");
  return process.env.MESA_SHADER_CACHE_DIR;
}

/**
 * Resolves once the element has stopped moving: at once for one in view with no transition or
 * animation running on it or a box around it, else once its box is the same in two successive frames
 * and nothing runs. The driver clicks at the point where it found the element, so a button still
 * sliding in with its drawer would be missed by the width of a frame's slide; a notice that is gone
 * after a few seconds must not wait frames it does not need.
 */
export function untilSettled(session, element) {
  return session.executeAsync(
    `const [element, done] = arguments;
     // Endless ones (a spinner) never settle; a finished one may still be about to hand its box over.
     const animating = (states) => {
       for (let box = element; box instanceof Element; box = box.parentElement) {
         if (box.getAnimations().some((a) => states.includes(a.playState) && a.effect?.getComputedTiming().iterations !== Infinity)) return true;
       }
       return false;
     };
     const inView = () => {
       const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
       return width > 0 && height > 0 && left >= 0 && top >= 0 && right <= innerWidth && bottom <= innerHeight;
     };
     if (!animating(["running", "paused", "finished"]) && inView()) return done(true);
     let last = "";
     const step = () => {
       if (!element.isConnected) return done(false);
       const { x, y, width, height } = element.getBoundingClientRect();
       const now = [x, y, width, height].join();
       if (now === last && !animating(["running"])) return done(true);
       last = now;
       requestAnimationFrame(step);
     };
     requestAnimationFrame(step);`,
    element,
  );
}

// One click on the element `find` gives for `xpath`, never repeated once the driver has dispatched
// it (a print button clicked twice sends two jobs). An element replaced between the finding and the
// click (a menu's stand-in trigger swapped for the real one) is found again: the driver refuses a
// stale reference before it clicks anything.
export async function clickOnce(session, find, xpath, what = xpath) {
  for (let attempt = 1; ; attempt++) {
    const element = await find(xpath, what);
    try {
      await untilSettled(session, element);
      return await session.command("POST", `/element/${Object.values(element)[0]}/click`, {});
    } catch (error) {
      if (attempt >= 5 || !String(error.message).includes("stale element reference")) throw error;
    }
  }
}

/** The first element matching the XPath, once there is one. */
export async function findXPath(session, xpath, what = xpath) {
  return until(
    async () => {
      const found = await session.command("POST", "/elements", { using: "xpath", value: xpath });
      return found.length > 0 && found[0];
    },
    { what },
  );
}

/** Follows a link to the URL as a click on it would, from a link that is gone again afterwards. */
export async function followLink(session, url) {
  await session.execute(
    `const link = document.createElement("a");
     link.href = arguments[0];
     document.body.append(link);
     link.click();
     link.remove();`,
    url,
  );
}

// The bound of a wait: long enough for a busy two-core machine, since every wait ends as soon as
// its condition holds and only a failing test ever reaches it.
export const WAIT_MS = 60000;

// Polls `probe` until it returns a value other than undefined/false; bounded in time.
export async function until(probe, { timeout = WAIT_MS, interval = 50, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

export class Session {
  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  static async start({ app, args = ["--automation"], env }) {
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", "inherit", "inherit"],
    });
    const base = `http://127.0.0.1:${port}`;
    await until(async () => (await fetch(`${base}/status`)).ok, { what: "WebKitWebDriver" });
    let created;
    try {
      created = await request(base, "POST", "/session", {
        // A script of the tests may move megabytes through the bridge: the driver's 30 s default
        // for a script is too short for a sanitizer build on a busy machine.
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: app, args }, timeouts: { script: 2 * WAIT_MS } } },
      });
    } catch (error) {
      // Without a session nobody stops the driver, and its process would keep the test alive.
      driver.kill("SIGTERM");
      throw error;
    }
    return new Session(base, created.sessionId, driver);
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }

  // A call through the bridge: {ok, value} or {ok: false, type, error} as the page saw it.
  invoke(command, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TROVENA_SHELL__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, type: typeof error, error: typeof error === "string" ? error : String(error) }));`,
      command,
      args,
    );
  }

  // The app's process: the driver's child.
  async appPid() {
    const { stdout } = await exec("pgrep", ["-P", String(this.driver.pid)]);
    return stdout.trim().split("\n")[0];
  }

  async stop() {
    const app = await this.appPid().catch(() => "");
    const helpersEnded = app ? descendantsEnded(app) : async () => {};
    try {
      await request(this.base, "DELETE", `/session/${this.id}`);
    } catch {
      // The app may be gone already.
    }
    this.driver.kill("SIGTERM");
    await new Promise((resolve) => this.driver.once("exit", resolve));
    // An app the driver left running would keep the test's output open, and the test with it.
    if (app) {
      try {
        process.kill(Number(app), "SIGKILL");
      } catch {
        // Ended with its driver.
      }
    }
    await helpersEnded();
  }
}

/**
 * Waits until the processes below `pid`, as they were when this was called, have ended. The web
 * view's own processes outlive the app for a moment and write its storage as they end: a test that
 * removed the app's folders before then could find them filled again.
 */
export function descendantsEnded(pid) {
  const below = descendants(Number(pid));
  return async () => {
    await until(() => below.every(ended), { what: `the app's processes ${below.join(", ")} to end` });
  };
}

async function request(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const payload = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(payload.value)}`);
  return payload.value;
}

export async function xdotool(...args) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      const { stdout } = await exec("xdotool", args);
      return stdout.trim();
    } catch (error) {
      // A search walks every window on the display, and one that another test closes meanwhile
      // fails it with BadWindow. A search changes nothing, so it is asked again.
      if (args[0] !== "search" || !/BadWindow/.test(error.stderr ?? "") || attempt === 5) throw error;
    }
  }
}

/** Keys pressed on the focused window, with any held modifiers cleared first. */
export const key = (...keys) => xdotool("key", "--clearmodifiers", ...keys);

// The DOM's names of the X key names the tests press, where the two differ.
const DOM_KEYS = { Return: "Enter", Down: "ArrowDown", Up: "ArrowUp", Left: "ArrowLeft", Right: "ArrowRight", BackSpace: "Backspace" };

/**
 * Presses `keys` until `probe` holds, one press at a time: each press is waited for until the page
 * has had the keyup of its last key (the key's default action, a Tab's focus move, is done by then)
 * before `probe` is asked again. Pressing again while the last press still sits in a busy machine's
 * queue would move past the control the test is after. With `pressFirst`, `probe` is asked only
 * after the first press.
 */
export async function pressUntil(session, keys, probe, { what = "condition", timeout = WAIT_MS, pressFirst = false } = {}) {
  const pressed = [keys].flat();
  const last = pressed.at(-1).split("+").at(-1);
  const domKey = DOM_KEYS[last] ?? last;
  const end = Date.now() + timeout;
  for (let presses = 0; ; presses++) {
    if ((presses > 0 || !pressFirst) && (await probe())) return;
    if (Date.now() >= end) throw new Error(`timed out waiting for ${what}`);
    const token = await session.execute(
      `if (!window.__keyupSeen) {
         window.__keyupSeen = true;
         window.addEventListener("keyup", (event) => {
           if (window.__keyupWait?.key === event.key) window.__keyupWait = null;
         }, true);
       }
       window.__keyupWait = { key: arguments[0], token: Math.random().toString(36).slice(2) };
       return window.__keyupWait.token;`,
      domKey,
    );
    await key(...pressed);
    // A page that was replaced meanwhile has no token left, which counts as the press done.
    await until(() => session.execute("return window.__keyupWait?.token !== arguments[0];", token), {
      what: `the page to take ${pressed.join(" ")} on the way to ${what}`,
      timeout: Math.max(end - Date.now(), 5000),
    });
  }
}

/** Text typed on the focused window at a person's pace. */
export const type = (text) => xdotool("type", "--delay", "40", text);

/**
 * Gathers the page's events of one name through the bridge's own listener, from now on; resolves
 * with a function that reads the payloads received so far.
 */
export async function collectEvents(session, event) {
  await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__events ??= {};
     window.__events[arguments[0]] ??= [];
     window.__TROVENA_SHELL__.listen(arguments[0], (payload) => window.__events[arguments[0]].push(payload)).then(() => done(true));`,
    event,
  );
  return () => session.execute("return window.__events[arguments[0]];", event);
}
