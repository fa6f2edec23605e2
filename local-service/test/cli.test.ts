import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { call, control, desktopToken, temporaryFolder } from "./helpers.ts";

const launcher = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../bin/local-service.mjs");

/** Starts the command line on a free port and answers its address once it listens. */
async function launch(t: { after: (fn: () => void) => void }, dataDir: string, extra: string[] = []) {
  const child = spawn(process.execPath, [launcher, "--port", "0", "--data", dataDir, "--seed=test", "--test-control", "--quiet", ...extra], {
    cwd: dataDir,
    stdio: ["ignore", "pipe", "inherit"],
  });
  t.after(() => child.kill("SIGKILL"));
  const lines = createInterface({ input: child.stdout! });
  let url = "";
  for await (const line of lines) {
    const match = /^local-service: listening on (http:\/\/127\.0\.0\.1:\d+) \(state in .*trovena\.sqlite3, test control on\)$/.exec(line);
    if (match) {
      url = match[1] as string;
      break;
    }
  }
  assert.notEqual(url, "");
  return { child, url };
}

test("the command line starts on a free port, says where, and stops cleanly on SIGTERM", async (t) => {
  const { child, url } = await launch(t, temporaryFolder(t));
  assert.deepEqual((await call(url, "/api/v1/config")).json, { auth_origin: url });
  assert.equal((await control(url, "/__control/reset")).status, 204);
  child.kill("SIGTERM");
  const [code] = await once(child, "exit");
  assert.equal(code, 0);
});

test("every answered write survives the process being killed", async (t) => {
  const dataDir = temporaryFolder(t);
  const { child, url } = await launch(t, dataDir);
  const token = await desktopToken(url, "cleo@example.test");
  const names: string[] = [];
  for (let i = 0; i < 50; i++) {
    const answer = await call(url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: `Kept ${i}` } } });
    assert.equal(answer.status, 201);
    names.push(`Kept ${i}`);
  }
  child.kill("SIGKILL");
  await once(child, "exit");
  const again = await launch(t, dataDir);
  assert.deepEqual((await call(again.url, "/api/v1/databases", { token })).json.databases.map((d: { name: string }) => d.name), names);
});

test("a bad option is refused with the usage text", async () => {
  const child = spawn(process.execPath, [launcher, "--seed", "everything"], { stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr!.on("data", (chunk) => (stderr += chunk));
  const [code] = await once(child, "exit");
  assert.equal(code, 2);
  assert.match(stderr, /--seed: one of demo, test, large, dashboard, not everything/);
  assert.match(stderr, /Usage: local-service/);
});
