// The first screen drawn by React alone (bench/stack-floor/): the floor page's requests and, once they
// have answered, the screen as captured from the app's page (floor-page.mjs's SCREEN_CAPTURE) drawn
// by React from a tree of the same elements, with the app's style sheet and text font. No component,
// router, query or class merger of the app: what the web UI's own stack costs to draw this screen.
// The website and the bare WebKitGTK window both take it from here. Not a benchmark itself.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { buildBundle, frontendDir, root } from "../harness.mjs";
import { floorPage, literal, screenClasses, styleLinks } from "./floor-page.mjs";

const STACK_FLOOR = join(root, "bench/stack-floor");

/**
 * Builds the React page's script into `outDir` with the website's Vite settings (beside the app's
 * assets, when `outDir` holds them, so that it is cached as they are), and returns the tags that load
 * it: the module script and its preloads, as the built page names them.
 */
export async function buildStackFloor({ outDir, frontend = frontendDir }) {
  await buildBundle({
    outDir,
    frontend,
    configFile: join(frontend, "vite.config.ts"),
    root: STACK_FLOOR,
    resolve: { alias: [{ find: /^(react|react-dom)(\/.*)?$/, replacement: `${join(frontend, "node_modules")}/$1$2` }] },
    build: { emptyOutDir: false, rolldownOptions: { input: join(STACK_FLOOR, "react.html") } },
  });
  const built = readFileSync(join(outDir, "react.html"), "utf8");
  return (built.match(/<script type="module"[^>]*><\/script>|<link rel="modulepreload"[^>]*>/g) ?? []).join("");
}

/**
 * The React page's HTML on the floor `plan` (floor-page.mjs): `screen` as captured, `entryHtml` the
 * app's built entry document (for its style links) and `scripts` from buildStackFloor.
 */
export const stackFloorPage = ({ plan, screen, entryHtml, scripts }) =>
  floorPage({
    ...plan,
    head: `<script>window.__stackFloorTree = ${literal(screen.tree)};</script>${styleLinks(entryHtml)}${scripts}`,
    body: `<div id="root"></div>`,
    paint: `() => {
      ${screenClasses(screen)}
      window.__stackFloorAnswered = true;
      if (window.__stackFloorRender) window.__stackFloorRender();
    }`,
  });
