import { readFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { loadBuildSettings } from "./build-settings.ts";
import { firstScreenHtml } from "./first-screen-html.ts";
import { E2E_API_PLACEHOLDER } from "./e2e/bundle.ts";

// Chromium compiles every function of a script that begins with this comment on the thread that
// streams the script in, instead of each one on the main thread when it is first called. The start-up
// and the first render call most of what the entry document loads: marked, the main thread's script
// time before a cold visit's first screen fell by about a quarter. WebKit reads it as a comment.
const COMPILE_ALL_HINT = "//# allFunctionsCalledOnLoad\n";

/**
 * Puts the compile hint at the head of the entry and the chunks it imports, once they are minified.
 * Their names keep the hash of what they were before: the hint is the same in every build.
 */
function compileHints(): Plugin {
  return {
    name: "trovena-compile-hints",
    apply: "build",
    generateBundle(_options, bundle) {
      const initial = new Set<string>();
      const add = (fileName: string) => {
        const chunk = bundle[fileName];
        if (initial.has(fileName) || chunk?.type !== "chunk") return;
        initial.add(fileName);
        chunk.imports.forEach(add);
      };
      for (const item of Object.values(bundle)) if (item.type === "chunk" && item.isEntry) add(item.fileName);
      for (const fileName of initial) {
        const chunk = bundle[fileName];
        if (chunk?.type === "chunk") chunk.code = COMPILE_ALL_HINT + chunk.code;
      }
    },
  };
}

// Mode "e2e" is the website tests' build: it adds the kit demo route, names a placeholder for the API
// origin that the tests' server fills in, and goes to its own folder, so the production bundle in
// dist/ never contains either.
export default defineConfig(({ mode, command }) => {
  // The dev server (`npm run dev`) talks to the local service that ./run starts, unless the
  // environment names another backend; builds and unit tests keep build-settings.env's default.
  const devServer = command === "serve" && mode !== "test";
  const localService = { DEFAULT_BACKEND_ORIGIN: "http://localhost:3800", ...process.env };
  const built = loadBuildSettings(devServer ? localService : process.env);
  const e2e = mode === "e2e";
  const settings = e2e ? { ...built, DEFAULT_BACKEND_ORIGIN: E2E_API_PLACEHOLDER } : built;
  const { version } = JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8")) as { version: string };
  return {
    plugins: [react(), tailwindcss(), firstScreenHtml(settings.DEFAULT_BACKEND_ORIGIN), compileHints()],
    resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
    define: {
      __DEFAULT_BACKEND_ORIGIN__: JSON.stringify(settings.DEFAULT_BACKEND_ORIGIN),
      __TROVENA_PUBLIC_SITE_ORIGIN__: JSON.stringify(settings.TROVENA_PUBLIC_SITE_ORIGIN),
      __KIT_DEMO__: JSON.stringify(e2e),
      __TROVENA_VERSION__: JSON.stringify(version),
    },
    server: { port: 3810, strictPort: true },
    build: {
      outDir: e2e ? "node_modules/.e2e-dist" : "dist",
      emptyOutDir: true,
      assetsDir: "assets",
      target: "es2022",
      modulePreload: { polyfill: false },
      rolldownOptions: {
        // A chunk cycle through the app's own modules (a barrel's re-export closes one) stops the build.
        onLog(level, log, handler) {
          if (log.code === "INEFFECTIVE_CHUNK_OPTIMIZATION" && /^\s+src\//m.test(log.message)) throw new Error(log.message);
          handler(level, log);
        },
        output: {
          // The runtime every screen shares goes into one chunk of its own, preloaded by the entry
          // document and cached apart from the application code.
          codeSplitting: {
            // Small chunks that several screens share are copied into each instead: the shell
            // loaded some twenty-five of a few hundred bytes each (mostly icons), every one a request
            // and a module of its own to set up before the first screen could draw.
            inlineChunks: { maxSize: 8192 },
            groups: [
              {
                name: "runtime",
                test: /node_modules[\\/](react|react-dom|scheduler|react-router|cookie|set-cookie-parser|@tanstack)[\\/]/,
              },
              // Everything the entry loads in one chunk: the entry document preloads it in one request
              // instead of some twenty behind the browser's six connections to the site.
              {
                name: "entry",
                tags: ["$initial"],
              },
            ],
          },
        },
      },
    },
    test: {
      environment: "jsdom",
      globals: true,
      include: ["src/**/*.test.{ts,tsx}"],
      setupFiles: ["src/test/setup.ts"],
      restoreMocks: true,
      // Vitest's default, one worker fewer than the cores, runs one file at a time on two cores and
      // leaves the other idle: the run took twice as long there.
      maxWorkers: availableParallelism(),
      // Each file in a fresh context of a reused worker: a new process per file spent most of the
      // run setting up jsdom again (89 of 106 s of worker time on two cores).
      pool: "vmForks",
    },
  };
});
