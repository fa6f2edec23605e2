// Builds the website tests' bundle once (unless the run was handed a prebuilt one) and serves it for
// the test files that need no service, talking to the build's default API origin (which those files
// answer with page.route); the others serve the same files beside their own service.
import type { TestProject } from "vitest/node";
import { loadBuildSettings } from "../build-settings.ts";
import { buildE2eBundle, E2E_API_PLACEHOLDER, E2E_OUT_DIR, prebuiltBundle } from "./bundle.ts";
import { serveBundle } from "./static-server.ts";

export { E2E_OUT_DIR };

declare module "vitest" {
  export interface ProvidedContext {
    baseUrl: string;
    /** The folder of the built bundle. */
    bundleDir: string;
  }
}

export default async function setup(project: TestProject) {
  const bundleDir = prebuiltBundle() ?? (await buildE2eBundle());
  const replacements = new Map([[E2E_API_PLACEHOLDER, loadBuildSettings().DEFAULT_BACKEND_ORIGIN]]);
  const server = await serveBundle(bundleDir, { replacements });
  project.provide("baseUrl", server.url);
  project.provide("bundleDir", bundleDir);
  return server.close;
}
