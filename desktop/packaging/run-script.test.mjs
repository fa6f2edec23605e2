// ./run and the local service it leaves running: a port held by another program is refused with
// that program named; the app ./run opens is pointed at the service ./run started; one service runs
// per data folder, and ./run --stop stops it and keeps its data. And install-deps, which ./run calls
// first: a Node.js too old for the lock files is refused at once.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { until } from "../e2e/webdriver.mjs";
import { commandLine, servicesOn, stubCheckout } from "./stub-checkout.mjs";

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
    const path = command.startsWith("/") ? command : join(root, command);
    const { stdout, stderr } = await exec(path, args, { env: { ...process.env, ...env }, timeout: 120000 });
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

// A home of its own: the service's data folder and the app's config.json in a temporary folder.
function tempHome() {
  const dir = mkdtempSync(join(tmpdir(), "trovena-run-"));
  const dataDir = join(dir, "data", "io.trovena.local-service");
  return {
    dir,
    dataDir,
    env: { XDG_DATA_HOME: join(dir, "data"), XDG_CONFIG_HOME: join(dir, "config") },
    configFile: join(dir, "config", "io.trovena.desktop", "config.json"),
    async cleanup() {
      for (const pid of servicesOn(dataDir)) process.kill(pid);
      await until(() => servicesOn(dataDir).length === 0, { what: "the services to end" });
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

function portOf(pid) {
  const args = commandLine(pid);
  return args[args.lastIndexOf("--port") + 1];
}

// What answers GET /api/v1/config at `origin` (its loopback address: the service listens on IPv4).
async function configAnswer(origin) {
  const response = await fetch(`${origin.replace("//localhost:", "//127.0.0.1:")}/api/v1/config`);
  return response.json();
}

// The seeds named on a service's command line, in order.
function seedsOf(pid) {
  const args = commandLine(pid);
  return args.flatMap((arg, i) => (arg === "--seed" ? [args[i + 1]] : arg.startsWith("--seed=") ? [arg.slice(7)] : []));
}

test("./run installs what is missing before it checks the port with curl and ss, and seeds the service once", async () => {
  const home = tempHome();
  const checkout = stubCheckout(root, join(home.dir, "checkout"));
  try {
    const opened = await run(checkout.run, [], { ...home.env, ...checkout.env, LOCAL_BACKEND_PORT: String(await freePort()) });
    assert.equal(opened.status, 0, opened.stdout + opened.stderr);
    const steps = checkout.steps();
    assert.equal(steps[0], "install-deps", `steps: ${steps.join(", ")}`);
    assert.ok(steps.includes("curl") && steps.includes("ss"), `the port was checked: ${steps.join(", ")}`);
    assert.equal(steps.at(-1), "app");
    const services = servicesOn(home.dataDir);
    assert.equal(services.length, 1);
    assert.deepEqual(seedsOf(services[0]), ["demo"]);
  } finally {
    await home.cleanup();
  }
});

test("start-local-service seeds with demo data unless told another seed", async () => {
  for (const [given, seeds] of [
    [[], ["demo"]],
    [["--seed", "test"], ["test"]],
    [["--seed=test"], ["test"]],
  ]) {
    const home = tempHome();
    try {
      const started = await run("scripts/start-local-service", given, { ...home.env, LOCAL_BACKEND_PORT: String(await freePort()) });
      assert.equal(started.status, 0, started.stdout + started.stderr);
      assert.deepEqual(seedsOf(servicesOn(home.dataDir)[0]), seeds, given.join(" "));
    } finally {
      await home.cleanup();
    }
  }
});

test("after a refused port, LOCAL_BACKEND_PORT=<another> ./run opens the app on the service it started there", async () => {
  const home = tempHome();
  const checkout = stubCheckout(root, join(home.dir, "checkout"));
  const env = { ...home.env, ...checkout.env };
  const first = String(await freePort());
  let other;
  try {
    const opened = await run(checkout.run, [], { ...env, LOCAL_BACKEND_PORT: first });
    assert.equal(opened.status, 0, opened.stdout + opened.stderr);
    assert.equal(checkout.appSawConfig().backend_origin, `http://localhost:${first}`);
    // The user's printer, set up in the app meanwhile.
    const printer = { external_id: "labels", name: "Labels", system_name: "Labels", supported_label_profile_ids: [] };
    const config = JSON.parse(readFileSync(home.configFile, "utf8"));
    config.printing.printers.push(printer);
    writeFileSync(home.configFile, JSON.stringify(config, null, 2));

    assert.equal((await run(checkout.run, ["--stop"], env)).status, 0);
    other = createServer((_, response) => response.end("another program"));
    await new Promise((resolve) => other.listen(Number(first), "127.0.0.1", resolve));
    const refused = await run(checkout.run, [], { ...env, LOCAL_BACKEND_PORT: first });
    assert.equal(refused.status, 1, refused.stdout + refused.stderr);
    assert.match(refused.stderr, /is held by another program/);

    const second = String(await freePort());
    const reopened = await run(checkout.run, [], { ...env, LOCAL_BACKEND_PORT: second });
    assert.equal(reopened.status, 0, reopened.stdout + reopened.stderr);
    const saw = checkout.appSawConfig();
    assert.deepEqual(saw, { backend_origin: `http://localhost:${second}`, printing: { printers: [printer] } });
    const services = servicesOn(home.dataDir);
    assert.deepEqual(services.map(portOf), [second], "the service ./run started");
    assert.match((await configAnswer(saw.backend_origin)).auth_origin, new RegExp(`:${second}$`));
  } finally {
    other?.close();
    await home.cleanup();
  }
});

test("one local service runs per data folder: a second start on another port names it and refuses; --stop stops it", async () => {
  const home = tempHome();
  const [a, b] = [String(await freePort()), String(await freePort())];
  try {
    const started = await run("scripts/start-local-service", [], { ...home.env, LOCAL_BACKEND_PORT: a });
    assert.equal(started.status, 0, started.stdout + started.stderr);
    const pid = Number(readFileSync(join(home.dataDir, "local-service.pid"), "utf8"));

    const second = await run("scripts/start-local-service", [], { ...home.env, LOCAL_BACKEND_PORT: b });
    assert.equal(second.status, 1, second.stdout + second.stderr);
    assert.match(second.stderr, new RegExp(`already runs, at http://127\\.0\\.0\\.1:${a} \\(pid ${pid}\\)`));
    assert.match(second.stderr, new RegExp(`stop it first \\(\\./run --stop\\), or use that port \\(LOCAL_BACKEND_PORT=${a}\\)`));
    assert.deepEqual(servicesOn(home.dataDir), [pid]);
    assert.equal(Number(readFileSync(join(home.dataDir, "local-service.pid"), "utf8")), pid);

    const again = await run("scripts/start-local-service", [], { ...home.env, LOCAL_BACKEND_PORT: a });
    assert.equal(again.status, 0, again.stdout + again.stderr);
    assert.match(again.stdout, new RegExp(`already running at http://127\\.0\\.0\\.1:${a} \\(pid ${pid}\\)`));

    const stopped = await run("run", ["--stop"], home.env);
    assert.equal(stopped.status, 0, stopped.stderr);
    assert.match(stopped.stdout, new RegExp(`stopped \\(pid ${pid}\\)`));
    await until(() => servicesOn(home.dataDir).length === 0, { what: "the service to end" });
    await assert.rejects(configAnswer(`http://127.0.0.1:${a}`));
  } finally {
    await home.cleanup();
  }
});

test("two starts at once on one data folder start one service", async () => {
  const home = tempHome();
  try {
    const results = await Promise.all(
      [await freePort(), await freePort()].map((port) =>
        run("scripts/start-local-service", [], { ...home.env, LOCAL_BACKEND_PORT: String(port) })),
    );
    assert.deepEqual(results.map((result) => result.status).sort(), [0, 1], JSON.stringify(results));
    const refused = results.find((result) => result.status === 1);
    assert.match(refused.stderr, /another start of the local service of .* is under way|already runs, at/);
    assert.equal(servicesOn(home.dataDir).length, 1);
  } finally {
    await home.cleanup();
  }
});

test("the app's config.json follows the local service's port, unless it names another server or is not JSON", async () => {
  const printing = { printers: [{ external_id: "labels", name: "Labels", system_name: "Labels" }] };
  const file = (origin) => JSON.stringify({ backend_origin: origin, printing }, null, 2);
  const cases = [
    // [config.json before (null: none), after, what start-local-service says]
    [null, '{\n  "backend_origin": "http://localhost:3900",\n  "printing": {\n    "printers": []\n  }\n}', /the app will use http:\/\/localhost:3900/],
    [file("http://localhost:3800"), file("http://localhost:3900"), /the app will use http:\/\/localhost:3900 instead of http:\/\/localhost:3800/],
    [file("http://127.0.0.5:3800"), file("http://localhost:3900"), /instead of http:\/\/127\.0\.0\.5:3800/],
    [file("http://[::1]:3800"), file("http://localhost:3900"), /instead of/],
    [file("https://localhost:3900"), file("http://localhost:3900"), /instead of/],
    [file(null), file("http://localhost:3900"), /the app will use http:\/\/localhost:3900 \(/],
    [JSON.stringify({ printing }), JSON.stringify({ backend_origin: "http://localhost:3900", printing }, null, 2), /will use/],
    [file("http://127.0.0.1:3900"), file("http://127.0.0.1:3900"), /the app uses http:\/\/127\.0\.0\.1:3900/],
    [file("https://inventory.example.test"), file("https://inventory.example.test"),
      /keeps its backend server https:\/\/inventory\.example\.test .*choose http:\/\/localhost:3900 in its settings/],
    ['{"backend_origin": "http://localhost:3800",', '{"backend_origin": "http://localhost:3800",', /is not valid JSON .*left as it is/],
    ["[]", "[]", /holds no JSON object; left as it is/],
  ];
  const home = mkdtempSync(join(tmpdir(), "trovena-config-"));
  try {
    for (const [index, [before, after, said]] of cases.entries()) {
      const config = join(home, String(index), "io.trovena.desktop", "config.json");
      if (before !== null) {
        mkdirSync(join(config, ".."), { recursive: true });
        writeFileSync(config, before, { mode: 0o600 });
      }
      const result = await exec("node", [join(root, "scripts/point-app-at-local-service.mjs"), config, "3900"]);
      assert.equal(readFileSync(config, "utf8"), after, `case ${index}: ${before}`);
      assert.match(result.stdout + result.stderr, said, `case ${index}`);
      if (before !== null) assert.equal(statSync(config).mode & 0o777, 0o600, `case ${index} keeps the file's mode`);
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

// A folder of programs for install-deps: what it runs, with node, apt-get and apt-cache as stubs
// that record their calls. `node` and `candidate` (apt's nodejs version) are null for none.
function installDepsPath(dir, { node, candidate }) {
  mkdirSync(dir);
  for (const tool of ["bash", "cat", "dpkg-query", "grep", "id", "sed"]) {
    symlinkSync(execFileSync("bash", ["-c", `command -v ${tool}`], { encoding: "utf8" }).trim(), join(dir, tool));
  }
  const stub = (name, text) => {
    writeFileSync(join(dir, name), `#!/bin/bash\necho "${name} $*" >>"${dir}/calls.log"\n${text}\n`);
    chmodSync(join(dir, name), 0o755);
  };
  if (node) stub("node", `echo ${node}`);
  stub("apt-cache", `printf 'nodejs:\\n  Installed: (none)\\n  Candidate: %s\\n' "${candidate ?? "(none)"}"`);
  stub("apt-get", "true");
  stub("sudo", 'exec "$@"');
  return () => (existsSync(join(dir, "calls.log")) ? readFileSync(join(dir, "calls.log"), "utf8") : "");
}

test("install-deps refuses a Node.js too old for the lock files before it installs anything", async () => {
  const cases = [
    // [node on PATH, apt's nodejs, refused with]
    ["v18.20.4", null, /needs Node\.js 20\.19 or newer \(20\.19\+, 22\.13\+ or 24\+\); .*\/node has v18\.20\.4/],
    ["v22.12.0", null, /\/node has v22\.12\.0/],
    [null, "18.20.4+dfsg-1~deb12u1", /apt's nodejs package has 18\.20\.4\+dfsg-1~deb12u1/],
    ["v20.19.0", null, null],
    [null, "20.19.2+dfsg-1", null],
  ];
  const home = mkdtempSync(join(tmpdir(), "trovena-install-deps-"));
  try {
    for (const [index, [node, candidate, refused]] of cases.entries()) {
      const dir = join(home, String(index));
      const calls = installDepsPath(dir, { node, candidate });
      const result = await run("scripts/install-deps", [], { PATH: dir });
      const installs = calls().split("\n").filter((call) => call.startsWith("apt-get install"));
      if (refused) {
        assert.equal(result.status, 1, `case ${index}: ${result.stdout}${result.stderr}`);
        assert.match(result.stderr, refused);
        assert.match(result.stderr, /install such a Node\.js \(with npm\) so that `node` on PATH is it, then run again/);
        assert.deepEqual(installs, [], `case ${index}: nothing is installed`);
      } else {
        assert.equal(result.status, 0, `case ${index}: ${result.stdout}${result.stderr}`);
        assert.equal(installs.some((call) => / nodejs /.test(`${call} `)), node === null, `case ${index}: ${installs}`);
      }
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
