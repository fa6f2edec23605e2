// ./run and the local service it leaves running: a port held by another program is refused with
// that program named, and ./run --stop stops the service and keeps its data.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { until } from "../e2e/webdriver.mjs";

const exec = promisify(execFile);
const root = fileURLToPath(new URL("../..", import.meta.url));

function listen(server) {
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

function freePort() {
  const server = createServer();
  return listen(server).then((port) => new Promise((resolve) => server.close(() => resolve(port))));
}

async function run(command, args, env) {
  try {
    const { stdout, stderr } = await exec(join(root, command), args, { env: { ...process.env, ...env }, timeout: 120000 });
    return { status: 0, stdout, stderr };
  } catch (error) {
    return { status: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

test("./run refuses a port that another program holds and names that program", async () => {
  const other = createServer((_, response) => response.end('{"auth_origin":"https://elsewhere.example"}'));
  const port = await listen(other);
  const home = mkdtempSync(join(tmpdir(), "trovena-run-"));
  try {
    const result = await run("run", [], { LOCAL_BACKEND_PORT: String(port), XDG_CONFIG_HOME: join(home, "config") });
    assert.equal(result.status, 1, result.stdout + result.stderr);
    assert.match(result.stderr, new RegExp(`port ${port} is held by another program, not the local service: node \\(pid ${process.pid}\\)`));
    assert.equal(existsSync(join(home, "config")), false, "nothing was set up");
  } finally {
    other.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test("./run --stop stops the local service it left running and keeps its data", async () => {
  const home = mkdtempSync(join(tmpdir(), "trovena-run-"));
  const env = { LOCAL_BACKEND_PORT: String(await freePort()), XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config") };
  const dataDir = join(home, "data", "io.trovena.local-service");
  try {
    const started = await run("scripts/start-local-service", [], env);
    assert.equal(started.status, 0, started.stdout + started.stderr);
    const pid = Number(readFileSync(join(dataDir, "local-service.pid"), "utf8"));
    assert.ok(existsSync(`/proc/${pid}`));

    const stopped = await run("run", ["--stop"], env);
    assert.equal(stopped.status, 0, stopped.stderr);
    assert.match(stopped.stdout, new RegExp(`stopped \\(pid ${pid}\\)`));
    await until(() => !existsSync(`/proc/${pid}`), { what: "the service to end" });
    assert.equal(existsSync(join(dataDir, "local-service.pid")), false);
    assert.ok(readdirSync(dataDir).some((name) => name.endsWith(".sqlite3")), "the data stay");

    const again = await run("run", ["--stop"], env);
    assert.deepEqual([again.status, again.stdout.trim()], [0, "stop-local-service: the local service is not running"]);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
