import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { swatchPng } from "../src/store/seed-files.ts";
import { assertErrorBody, call, desktopToken, exchange, signInWithForm, start, temporaryFolder } from "./helpers.ts";

const launcher = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../bin/local-service.mjs");
const PNG = swatchPng(4, 3, [0, 0, 0], [255, 255, 255]);

/** Every `.tmp` file under the folder. */
function temporaries(folder: string): string[] {
  return (fs.readdirSync(folder, { recursive: true }) as string[]).filter((name) => name.endsWith(".tmp"));
}

describe("a full or read-only disk", () => {
  test("an upload the disk cannot hold answers 507 and leaves no partial file", async (t) => {
    const dataDir = temporaryFolder(t);
    const running = await start({ dataDir });
    t.after(() => running.close());
    const token = await desktopToken(running.url, "ada@example.test");
    const home = running.service.store.databases.find({ name: "Ada's home" })!.id;
    const upload = () =>
      call(running.url, `/api/v1/databases/${home}/uploads`, { method: "POST", token, body: { file: { filename: "a.png", content_type: "image/png", data: PNG.toString("base64") } } });
    // The disk fills up half way through the file.
    const write = fs.writeFileSync;
    t.after(() => (fs.writeFileSync = write));
    fs.writeFileSync = ((file: fs.PathOrFileDescriptor, data: Buffer, options?: fs.WriteFileOptions) => {
      if (typeof file !== "string" || !file.endsWith(".tmp") || file.includes(".write-check")) return write(file, data, options);
      write(file, data.subarray(0, data.length >> 1), options);
      throw Object.assign(new Error("ENOSPC: no space left on device, write"), { code: "ENOSPC" });
    }) as typeof fs.writeFileSync;
    const error = assertErrorBody(await upload(), 507, "storage_full");
    assert.equal(error.detail.message, "The service's storage is full.");
    assert.deepEqual(temporaries(dataDir), []);
    assert.equal(running.service.store.uploads.count({ database_id: home }), 0);
    fs.writeFileSync = write;
    assert.equal((await upload()).status, 201);
  });

  test("a database that cannot grow answers 507, and one that cannot be written 503, sign-in included", async (t) => {
    const running = await start({ dataDir: temporaryFolder(t) });
    t.after(() => running.close());
    const token = await desktopToken(running.url, "ada@example.test");
    const db = running.service.store.db;
    db.pragma(`max_page_count = ${db.pragma("page_count", { simple: true })}`);
    let answer;
    for (let i = 0; i < 500; i++) {
      answer = await call(running.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: `Database ${i}` } } });
      if (answer.status !== 201) break;
    }
    assert.equal(assertErrorBody(answer!, 507, "storage_full").detail.message, "The service's storage is full.");
    db.pragma("max_page_count = 1073741823");
    const { code, verifier } = await signInWithForm(running.url, "ben@example.test", "desktop");
    db.pragma("query_only = ON");
    assert.equal(assertErrorBody(await exchange(running.url, code, verifier), 503, "storage_read_only").detail.message, "The service's storage is read-only.");
    db.pragma("query_only = OFF");
  });

  test("opening the data folder removes what unfinished writes left", async (t) => {
    const dataDir = temporaryFolder(t);
    for (const folder of ["files", "exports"]) {
      fs.mkdirSync(path.join(dataDir, folder));
      fs.writeFileSync(path.join(dataDir, folder, "0123abcd.tmp"), "half");
      fs.writeFileSync(path.join(dataDir, folder, "kept"), "whole");
    }
    const running = await start({ dataDir });
    t.after(() => running.close());
    assert.deepEqual(temporaries(dataDir), []);
    for (const folder of ["files", "exports"]) assert.equal(fs.readFileSync(path.join(dataDir, folder, "kept"), "utf8"), "whole");
  });

  test("the command line refuses to start on a data folder it cannot write", async (t) => {
    // The bundle is brought up to date first: the account below may not write it.
    const help = spawn(process.execPath, [launcher, "--help"], { stdio: "ignore" });
    assert.equal((await once(help, "exit"))[0], 0);
    const dataDir = temporaryFolder(t);
    fs.chmodSync(dataDir, 0o555);
    // Permissions do not hold for root: the service then runs as root without the capabilities that
    // override them (it still reads this checkout, wherever it is, as its owner).
    const [command, args] = process.getuid?.() === 0 ? ["setpriv", ["--bounding-set", "-dac_override,-dac_read_search,-fowner", "--", process.execPath]] : [process.execPath, []];
    const child = spawn(command, [...args, launcher, "--port", "0", "--data", dataDir, "--seed=test", "--quiet"], { stdio: ["ignore", "pipe", "pipe"] });
    t.after(() => child.kill("SIGKILL"));
    let stdout = "";
    let stderr = "";
    child.stdout!.on("data", (chunk) => (stdout += chunk));
    child.stderr!.on("data", (chunk) => (stderr += chunk));
    const [code] = await once(child, "exit");
    assert.equal(code, 1, stderr);
    assert.equal(stdout, "");
    assert.match(stderr, new RegExp(`^local-service: cannot write to the data folder ${dataDir}: EACCES`));
    assert.deepEqual(fs.readdirSync(dataDir), []);
  });
});
