// The website tests' bundle: built once per run (mode "e2e", with the kit demo route) and shared by
// every test file. Its API origin is a placeholder that the tests' static server replaces with the
// origin of each file's own local service as it serves the files, so no build names a port.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

/** The API origin written into the tests' bundle; `.invalid` never resolves, so nothing leaves. */
export const E2E_API_PLACEHOLDER = "http://api.e2e.invalid";

const FRONTEND = fileURLToPath(new URL("..", import.meta.url));

/** Where `npm run e2e` builds the bundle when no prebuilt one is named. */
export const E2E_OUT_DIR = join(FRONTEND, "node_modules", ".e2e-dist");

/** A bundle built before the run (ctest's fixture names it in TROVENA_E2E_BUNDLE), or null. */
export function prebuiltBundle(env: NodeJS.ProcessEnv = process.env): string | null {
  const dir = env.TROVENA_E2E_BUNDLE;
  if (!dir) return null;
  if (!existsSync(join(dir, "index.html"))) throw new Error(`TROVENA_E2E_BUNDLE=${dir} holds no built bundle`);
  return dir.replace(/\/$/, "");
}

export async function buildE2eBundle(outDir: string = E2E_OUT_DIR): Promise<string> {
  const { build } = await import("vite");
  await build({ root: FRONTEND, mode: "e2e", logLevel: "warn", build: { outDir, emptyOutDir: true } });
  return outDir.replace(/\/$/, "");
}
