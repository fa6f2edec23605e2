import { DEFAULT_BACKEND_ORIGIN, LOCAL_BACKEND_PORT, LOCAL_FRONTEND_DEV_PORT } from "./settings";
import { invokeShell, isDesktopRuntime } from "./shell";

const LOOPBACK_HOSTS = new Set(["localhost", "127.0.0.1", "[::1]"]);

function stripTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, "");
}

/**
 * Reduces the user's entry to a backend origin, by the host's rule and with its messages. The web UI
 * checks the path before the query and fragment; a bare "?" or "#" passes here and the host refuses it.
 */
export function normalizeBackendOrigin(input: string): string {
  const text = stripTrailingSlashes(input.trim());
  if (text === "") throw new Error("Backend server is required.");
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    throw new Error("Backend server must start with http:// or https://.");
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    throw new Error("Backend server must start with http:// or https://.");
  }
  if (url.pathname === "/api" || url.pathname.startsWith("/api/")) {
    throw new Error("Enter the server origin only, without /api/v1.");
  }
  if (url.pathname !== "/" || url.search !== "" || url.hash !== "") {
    throw new Error("Enter the server origin only, without a path.");
  }
  if (url.port === String(LOCAL_FRONTEND_DEV_PORT) && LOOPBACK_HOSTS.has(url.hostname)) {
    url.port = String(LOCAL_BACKEND_PORT);
  }
  // The origin is scheme, host and port: credentials written into the entry are not kept.
  url.username = "";
  url.password = "";
  url.pathname = "";
  return stripTrailingSlashes(url.href);
}

// The origin store: one per page, nothing of it in browser storage.
let cachedOrigin: string | null = null;
let originLoad: Promise<string> | null = null;
// Counts changes of the origin (and test resets), so that what was learnt from one origin is not
// kept for another.
let generation = 0;
const listeners = new Set<(origin: string) => void>();

async function loadBackendOrigin(): Promise<string> {
  if (!isDesktopRuntime()) return normalizeBackendOrigin(DEFAULT_BACKEND_ORIGIN);
  try {
    return normalizeBackendOrigin(await invokeShell<string>("get_backend_origin"));
  } catch {
    return DEFAULT_BACKEND_ORIGIN;
  }
}

export function getBackendOrigin({ force = false }: { force?: boolean } = {}): Promise<string> {
  if (!force && cachedOrigin !== null) return Promise.resolve(cachedOrigin);
  if (!force && originLoad !== null) return originLoad;
  const load = loadBackendOrigin().then((origin) => {
    cachedOrigin = origin;
    return origin;
  });
  originLoad = load;
  const clear = () => {
    if (originLoad === load) originLoad = null;
  };
  load.then(clear, clear);
  return load;
}

export async function getApiBase(): Promise<string> {
  return `${await getBackendOrigin()}/api/v1`;
}

/** Changes whenever the backend origin changes. */
export function backendOriginGeneration(): number {
  return generation;
}

function originChanged(origin: string): void {
  cachedOrigin = origin;
  generation += 1;
  for (const listener of [...listeners]) listener(origin);
}

/** Normalises the user's text and has the host store it; resolves with the stored origin. */
export async function setBackendOrigin(input: string): Promise<string> {
  const origin = normalizeBackendOrigin(input);
  const stored = await invokeShell<string>("set_backend_origin", { origin });
  originChanged(stored);
  return stored;
}

/** Has the host forget the chosen origin; resolves with the default origin as the host returns it. */
export async function resetBackendOrigin(): Promise<string> {
  const origin = await invokeShell<string>("reset_backend_origin");
  originChanged(origin);
  return origin;
}

export function subscribeBackendOrigin(listener: (origin: string) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Forgets the whole origin store; for tests. */
export function resetOriginStoreForTests(): void {
  cachedOrigin = null;
  originLoad = null;
  generation += 1;
  listeners.clear();
}
