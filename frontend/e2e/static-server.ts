// Serves a built bundle on a free loopback port as the website's host does: files that exist are
// served as they are, every other path gets the entry document. Text files can have strings replaced
// as they go out (the tests' bundle names a placeholder for its API origin).
import { createServer, type Server } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import type { AddressInfo } from "node:net";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".png": "image/png",
  ".json": "application/json",
};

async function isFile(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

const TEXT_TYPES = new Set([".html", ".js", ".css", ".json"]);

export interface ServeOptions {
  /** Strings replaced in every text file served; read at each request, so it may be filled later. */
  replacements?: Map<string, string>;
}

function replaced(body: Buffer, replacements: Map<string, string> | undefined): Buffer | string {
  if (!replacements || replacements.size === 0) return body;
  let text = body.toString("utf8");
  for (const [from, to] of replacements) text = text.replaceAll(from, to);
  return text;
}

export async function serveBundle(root: string, options: ServeOptions = {}): Promise<{ url: string; close: () => Promise<void> }> {
  const server: Server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    const candidate = normalize(join(root, path));
    const inside = candidate === root || candidate.startsWith(root + sep);
    const file = inside && (await isFile(candidate)) ? candidate : join(root, "index.html");
    const raw = await readFile(file);
    const body = TEXT_TYPES.has(extname(file)) ? replaced(raw, options.replacements) : raw;
    response.writeHead(200, {
      "Content-Type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
      "X-Content-Type-Options": "nosniff",
    });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
