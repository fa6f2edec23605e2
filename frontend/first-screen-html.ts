// Fills in the entry document's start-up script (index.html): the API address the website's first
// requests go to, the dashboard's requests, and the scripts and font of a returning user's first screen, which the document
// asks for while the entry's own scripts load instead of after they have run.
import type { Plugin } from "vite";
import { DASHBOARD_REQUESTS } from "./src/features/dashboard/dashboard-requests.ts";

type Chunk = { type: "chunk"; fileName: string; imports: string[]; isEntry: boolean; facadeModuleId: string | null; moduleIds: string[] };
type Asset = { type: "asset"; fileName: string };

// The modules of the database shell and its dashboard, the first screen of a returning user, and
// the dashboard's icon table, which it loads on its own (features/dashboard/category-icons.ts).
const SHELL_MODULES = [
  /\/src\/features\/database-shell\/database-shell\.tsx$/,
  /\/src\/features\/dashboard\/dashboard-page\.tsx$/,
  /\/src\/components\/inputs\/category-icon\.ts$/,
];
// The face every screen's text is set in; the others are used by a few small labels.
const TEXT_FONT = /^assets\/inter-latin-wght-normal-[\w-]+\.woff2$/;

function withImports(bundle: Record<string, Chunk | Asset>, fileName: string, into: Set<string>): Set<string> {
  if (into.has(fileName)) return into;
  into.add(fileName);
  const chunk = bundle[fileName];
  if (chunk?.type === "chunk") for (const imported of chunk.imports) withImports(bundle, imported, into);
  return into;
}

/** The shell's scripts that the entry's own do not already bring, in the order a fetch should start. */
export function shellScripts(bundle: Record<string, Chunk | Asset>): string[] {
  const chunks = Object.values(bundle).filter((item): item is Chunk => item.type === "chunk");
  const main = new Set<string>();
  for (const entry of chunks.filter((chunk) => chunk.isEntry)) withImports(bundle, entry.fileName, main);
  const shell = new Set<string>();
  for (const pattern of SHELL_MODULES) {
    // A module imported by others too may sit in a shared chunk, without a facade of its own.
    const chunk = chunks.find((candidate) => candidate.moduleIds.some((id) => pattern.test(id)));
    if (!chunk) throw new Error(`first screen: no chunk for ${pattern}`);
    withImports(bundle, chunk.fileName, shell);
  }
  return [...shell].filter((file) => !main.has(file));
}

// The web UI turns the development server's port on loopback into the service's; an origin it would
// change gets no early requests, which could not be matched with the web UI's own.
const DEVELOPMENT_ORIGIN = /^http:\/\/(localhost|127\.0\.0\.1|\[::1\]):3810$/;

export function firstScreenHtml(apiOrigin: string): Plugin {
  const api = DEVELOPMENT_ORIGIN.test(apiOrigin) ? "" : `${apiOrigin}/api/v1`;
  let base = "/";
  return {
    name: "trovena-first-screen-html",
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: "post",
      handler(html, context) {
        // Another page built with this configuration (a benchmark's harness) has nothing to fill.
        if (!html.includes("__FIRST_SCREEN_SCRIPTS__")) return html;
        const bundle = context.bundle as Record<string, Chunk | Asset> | undefined;
        // The development server has no bundle: nothing to load ahead there.
        const scripts = bundle ? shellScripts(bundle).map((file) => base + file) : [];
        const font = bundle ? Object.keys(bundle).find((file) => TEXT_FONT.test(file)) : undefined;
        const filled = html
          .replace('"__FIRST_SCREEN_API__"', JSON.stringify(api))
          .replace("[] /* __FIRST_SCREEN_SCRIPTS__ */", JSON.stringify(scripts))
          .replace("[] /* __FIRST_SCREEN_DASHBOARD__ */", JSON.stringify(DASHBOARD_REQUESTS));
        if (!font) return filled;
        return {
          html: filled,
          tags: [
            {
              tag: "link",
              attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: "", href: base + font },
              injectTo: "head",
            },
          ],
        };
      },
    },
  };
}
