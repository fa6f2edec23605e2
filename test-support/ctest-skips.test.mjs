// ctest's verdict on a test that skips: a native test without the services it needs is reported
// skipped, never passed, and under the suite's own services (scripts/with-test-services) their
// absence fails it. And node:test's skips alike, unless something failed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const exec = promisify(execFile);
const nativeTests = process.env.TROVENA_NATIVE_TESTS_DIR;
const nodeSkipped = process.env.TROVENA_NODE_TEST_SKIPPED;

// The status ctest prints for the one test `name` it runs in `dir`. (Without NODE_TEST_CONTEXT, which
// would make a node:test run inside report to this one instead of printing its summary.)
async function verdict(dir, name, env) {
  let output;
  try {
    const options = { env: without(env, ["NODE_TEST_CONTEXT"]), maxBuffer: 1 << 24 };
    output = (await exec("ctest", ["--test-dir", dir, "-R", `^${name}$`], options)).stdout;
  } catch (error) {
    output = error.stdout;
  }
  const line = new RegExp(`Test +#\\d+: ${name} \\.+(\\*\\*\\*)? *(\\w+)`).exec(output);
  assert.ok(line, output);
  return line[2];
}

function without(env, names) {
  return Object.fromEntries(Object.entries(env).filter(([name]) => !names.includes(name)));
}

// (With the suite's CUPS it runs and passes: its own entry in the suite shows that.)
test("a native test that needs CUPS: skipped without services, failed under the suite's without CUPS", async () => {
  assert.ok(nativeTests, "TROVENA_NATIVE_TESTS_DIR names the folder of the native tests' ctest file");
  const bare = without(process.env, ["CUPS_SERVER", "TROVENA_TEST_PRINTER", "TROVENA_SERVICES_DIR"]);
  assert.equal(await verdict(nativeTests, "printer_cups_test", bare), "Skipped");
  const services = mkdtempSync(join(tmpdir(), "trovena-no-services-"));
  try {
    assert.equal(await verdict(nativeTests, "printer_cups_test", { ...bare, TROVENA_SERVICES_DIR: services }), "Failed");
  } finally {
    rmSync(services, { recursive: true, force: true });
  }
});

test("node:test files that skip are reported skipped unless something failed", async () => {
  assert.ok(nodeSkipped, "TROVENA_NODE_TEST_SKIPPED is the suite's pattern");
  const dir = mkdtempSync(join(tmpdir(), "trovena-skips-"));
  try {
    const file = (name, body) => writeFileSync(join(dir, name), `import { test } from "node:test";\n${body}\n`);
    file("skips.mjs", 'test("runs", () => {});\ntest("skips", (t) => t.skip("why"));');
    file("fails.mjs", 'test("fails", () => { throw new Error("no"); });\ntest("skips", (t) => t.skip("why"));');
    file("passes.mjs", 'test("runs", () => {});');
    const lines = [];
    for (const name of ["skips", "fails", "passes"]) {
      for (const reporter of ["spec", "tap"]) {
        const id = `${name}_${reporter}`;
        lines.push(`add_test(${id} ${JSON.stringify(process.execPath)} --test --test-reporter=${reporter} ${name}.mjs)`,
          `set_tests_properties(${id} PROPERTIES WORKING_DIRECTORY ${JSON.stringify(dir)} SKIP_REGULAR_EXPRESSION ${JSON.stringify(nodeSkipped)})`);
      }
    }
    writeFileSync(join(dir, "CTestTestfile.cmake"), lines.join("\n"));
    for (const [name, expected] of [["skips", "Skipped"], ["fails", "Failed"], ["passes", "Passed"]]) {
      for (const reporter of ["spec", "tap"]) {
        assert.equal(await verdict(dir, `${name}_${reporter}`, process.env), expected, `${name} (${reporter})`);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
