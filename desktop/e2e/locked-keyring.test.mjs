// The real app, signed in, on a keyring that is locked behind its back: signing out cannot delete the
// stored token, so it fails and says why, and the item is still there. The keyring is a gnome-keyring
// on a session bus of this test's own (locking the shared one would disturb other tests), a bus
// without a display, so the unlock prompt cannot be shown, as when the user refuses it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { until } from "./webdriver.mjs";
import { pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";

const exec = promisify(execFile);
const TOKEN_SERVICE = "io.trovena.desktop.access-token";
const LOGIN = "/org/freedesktop/secrets/collection/login";

async function startPrivateKeyring() {
  const dir = mkdtempSync(join(tmpdir(), "trovena-e2e-keyring-"));
  mkdirSync(join(dir, "keyrings"));
  mkdirSync(join(dir, "run"), { mode: 0o700 });
  const env = {
    PATH: process.env.PATH,
    HOME: dir,
    XDG_DATA_HOME: join(dir, "keyrings"),
    XDG_RUNTIME_DIR: join(dir, "run"),
  };
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise((resolve, reject) => {
    let out = "";
    bus.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) resolve(out.split("\n")[0]);
    });
    bus.once("exit", (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  const busEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: address };
  const keyring = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env: busEnv,
    stdio: ["pipe", "ignore", "pipe"],
  });
  let said = "";
  keyring.stderr.on("data", (chunk) => (said += chunk));
  keyring.stdin.end("e2e-password");
  const gdbus = (...args) => exec("gdbus", ["call", "--session", ...args], { env: busEnv });
  const stop = async () => {
    for (const child of [keyring, bus]) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    await until(
      async () => {
        const { stdout } = await gdbus(
          "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
          "--method", "org.freedesktop.Secret.Service.ReadAlias", "default",
        );
        return stdout.includes(LOGIN);
      },
      { what: "the private keyring" },
    );
  } catch (error) {
    const exit = keyring.exitCode ?? keyring.signalCode;
    // Its daemons would otherwise keep the test's process alive until ctest gives up on it.
    await stop();
    throw new Error(`${error.message} (gnome-keyring-daemon ${exit === null ? "still running" : `ended: ${exit}`}; it said: ${said.trim() || "nothing"})`);
  }
  return {
    address,
    stop,
    lock: () =>
      gdbus(
        "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
        "--method", "org.freedesktop.Secret.Service.Lock", `['${LOGIN}']`,
      ),
    // The stored items of the token service, locked or not: secret-tool lists their attributes (on
    // its standard error).
    tokenItems: async () => {
      const { stdout = "", stderr = "" } = await exec("secret-tool", ["search", "--all", "service", TOKEN_SERVICE], {
        env: busEnv,
      }).catch((error) => error);
      return `${stdout}\n${stderr}`.split("\n").filter((line) => line.startsWith("attribute.account = "));
    },
  };
}

test("signing out on a locked keyring fails, says why and keeps the stored token", async () => {
  const keyring = await startPrivateKeyring();
  let fixture;
  try {
    fixture = await startSignedOutApp({
      name: "locked-keyring",
      env: { DBUS_SESSION_BUS_ADDRESS: keyring.address },
    });
    const { session, serviceUrl } = fixture;
    await pageOf(session).signIn();
    const account = `attribute.account = ${serviceUrl.replace(/[:/]/g, "_")}`;
    assert.deepEqual(await keyring.tokenItems(), [account], "the sign-in stored the token");

    await keyring.lock();
    const signOut = await session.invoke("desktop_api_request", {
      request: { method: "DELETE", path: "/sessions/current" },
    });
    assert.deepEqual(signOut, {
      ok: false,
      type: "string",
      error: "The keyring is locked: unlock it to sign out.",
    });
    assert.deepEqual(await keyring.tokenItems(), [account], "the item is still there");
  } finally {
    await stopApp(fixture);
    await keyring.stop();
  }
});
