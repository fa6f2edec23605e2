// Builds the website tests' bundle (with the kit demo route) and serves it for the test files.
import { fileURLToPath } from "node:url";
import { build } from "vite";
import type { TestProject } from "vitest/node";
import { serveBundle } from "./static-server.ts";

const FRONTEND = fileURLToPath(new URL("..", import.meta.url));
export const E2E_OUT_DIR = fileURLToPath(new URL("../node_modules/.e2e-dist", import.meta.url));

declare module "vitest" {
  export interface ProvidedContext {
    baseUrl: string;
  }
}

export default async function setup(project: TestProject) {
  await build({ root: FRONTEND, mode: "e2e", logLevel: "warn" });
  const server = await serveBundle(E2E_OUT_DIR.replace(/\/$/, ""));
  project.provide("baseUrl", server.url);
  return server.close;
}
