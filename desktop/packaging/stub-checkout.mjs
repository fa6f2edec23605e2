// A checkout for running ./run without its installs and build: the real `run`, the real scripts that
// start and stop the local service, the real local service, and stubs for the rest (install-deps,
// npm-install, cmake, the built app). Every step the stubs take, and every curl and ss that runs, is
// appended to `steps`; the stub app records the config.json it was started with.
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";

const REAL_SCRIPTS = ["start-local-service", "stop-local-service", "local-service-folder.sh", "point-app-at-local-service.mjs"];

function script(path, text) {
  writeFileSync(path, `#!/usr/bin/env bash\n${text}\n`);
  chmodSync(path, 0o755);
}

/** Makes the checkout in `dir`; returns its paths and the environment that runs it. */
export function stubCheckout(root, dir) {
  const steps = join(dir, "steps.log");
  const appSaw = join(dir, "app-saw-config.json");
  mkdirSync(join(dir, "scripts"), { recursive: true });
  copyFileSync(join(root, "run"), join(dir, "run"));
  for (const name of REAL_SCRIPTS) symlinkSync(join(root, "scripts", name), join(dir, "scripts", name));
  symlinkSync(join(root, "local-service"), join(dir, "local-service"));
  for (const name of ["install-deps", "npm-install"]) script(join(dir, "scripts", name), `echo ${name} >>"${steps}"`);

  const app = join(dir, "build/release/desktop/host");
  mkdirSync(app, { recursive: true });
  const config = '"${XDG_CONFIG_HOME:-$HOME/.config}/io.trovena.desktop/config.json"';
  script(join(app, "trovena"), `echo app >>"${steps}"\ncp ${config} "${appSaw}"`);

  const bin = join(dir, "bin");
  mkdirSync(bin);
  script(join(bin, "cmake"), `echo cmake >>"${steps}"`);
  for (const tool of ["curl", "ss"]) {
    const real = execFileSync("bash", ["-c", `command -v ${tool}`], { encoding: "utf8" }).trim();
    script(join(bin, tool), `echo ${tool} >>"${steps}"\nexec ${real} "$@"`);
  }
  return {
    run: join(dir, "run"),
    env: { PATH: `${bin}:${process.env.PATH}` },
    steps: () => (existsSync(steps) ? readFileSync(steps, "utf8").split("\n").filter(Boolean) : []),
    appSawConfig: () => JSON.parse(readFileSync(appSaw, "utf8")),
  };
}

/** The arguments of process `pid`. */
export function commandLine(pid) {
  return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").slice(0, -1);
}

/** The pids of the local services running on data folder `dataDir`. */
export function servicesOn(dataDir) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        const args = commandLine(pid);
        return args[1]?.endsWith("/local-service/bin/local-service.mjs") && args[args.indexOf("--data") + 1] === dataDir;
      } catch {
        return false;
      }
    })
    .map(Number);
}
