// Settings of one running service, from the command line and the environment (flags win).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { LIMITS, type Limits } from "./http/limits.ts";
import { SEED_NAMES, type SeedName } from "./store/seeds.ts";

export interface ServiceOptions {
  /** A loopback address unless serveSignInToNetwork is set. */
  host: string;
  /** Listen on a non-loopback address too: the password-less sign-in then serves everyone who can reach it. */
  serveSignInToNetwork: boolean;
  /** 0 lets the system choose a free port. */
  port: number;
  /** Folder of the database and stored files; null keeps everything in memory. */
  dataDir: string | null;
  /** The seed of a data folder that has no database yet. */
  seed: SeedName;
  /** Delete an existing database and seed afresh. */
  fresh: boolean;
  /** Origins of the website: allowed as web sign-in return addresses and for CORS with credentials. */
  websiteOrigins: string[];
  /** The origin that GET /config names as `auth_origin`; null: the origin the service listens on. */
  publicOrigin: string | null;
  /** Folder served as the release feed under /desktop/; null: no release feed. */
  releasesDir: string | null;
  /** Enables /__control/*. Never on by default. */
  testControl: boolean;
  logRequests: boolean;
  /** How long a sign-in code may wait for its exchange. */
  codeLifetimeSeconds: number;
  /** The clock, in milliseconds; tests pass their own. */
  now: () => number;
  /** Connection and body limits (src/http/limits.ts); tests make the time-outs short. */
  limits: Limits;
}

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const DEFAULT_PORT = 3800;

/** The build setting of that name: the environment first, then build-settings.env at the repository root. */
export function buildSetting(name: string, env: NodeJS.ProcessEnv = process.env): string | undefined {
  const fromEnv = env[name];
  if (fromEnv !== undefined && fromEnv.trim() !== "") return fromEnv.trim();
  let text: string;
  try {
    text = fs.readFileSync(path.join(REPO_ROOT, "build-settings.env"), "utf8");
  } catch {
    return undefined;
  }
  for (const line of text.split("\n")) {
    const match = /^\s*([A-Z0-9_]+)\s*=\s*(.*?)\s*$/.exec(line);
    if (match && match[1] === name) return match[2];
  }
  return undefined;
}

export function defaultWebsiteOrigins(env: NodeJS.ProcessEnv = process.env): string[] {
  const origins = [
    "http://127.0.0.1:4173",
    "http://localhost:4173",
    "http://127.0.0.1:3810",
    "http://localhost:3810",
  ];
  const built = buildSetting("TROVENA_WEBSITE_ORIGIN", env);
  if (built) origins.push(built);
  return normalizeOrigins(origins);
}

export function defaultDataDir(env: NodeJS.ProcessEnv = process.env): string {
  const dataHome = env.XDG_DATA_HOME && path.isAbsolute(env.XDG_DATA_HOME) ? env.XDG_DATA_HOME : path.join(os.homedir(), ".local", "share");
  return path.join(dataHome, "io.trovena.local-service");
}

export function defaultOptions(overrides: Partial<ServiceOptions> = {}): ServiceOptions {
  return {
    host: "127.0.0.1",
    serveSignInToNetwork: false,
    port: DEFAULT_PORT,
    dataDir: null,
    seed: "demo",
    fresh: false,
    websiteOrigins: defaultWebsiteOrigins(),
    publicOrigin: null,
    releasesDir: null,
    testControl: false,
    logRequests: false,
    codeLifetimeSeconds: 300,
    now: () => Date.now(),
    ...overrides,
    limits: { ...LIMITS, ...overrides.limits },
  };
}

export class UsageError extends Error {}

/** 127.0.0.0/8, ::1 and localhost: addresses only this machine reaches. */
export function isLoopbackHost(host: string): boolean {
  const bare = host.replace(/^\[(.*)\]$/, "$1").toLowerCase();
  if (bare === "localhost" || bare === "::1" || bare === "0:0:0:0:0:0:0:1") return true;
  const v4 = /^(?:::ffff:)?(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(bare);
  return v4 !== null && Number(v4[1]) === 127 && v4.slice(2).every((part) => Number(part) <= 255);
}

/** The sign-in here asks for no password: serving it beyond this machine must be asked for by name. */
export function checkHost(options: Pick<ServiceOptions, "host" | "serveSignInToNetwork">): void {
  if (isLoopbackHost(options.host) || options.serveSignInToNetwork) return;
  throw new UsageError(
    `--host ${options.host} is not a loopback address: anyone who reaches it could sign in as any user without a password. ` +
      "Add --serve-sign-in-to-network to serve it there all the same.",
  );
}

export function normalizeOrigin(text: string): string {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    throw new UsageError(`not an origin: ${text}`);
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || (url.pathname !== "/" && url.pathname !== "") || url.search || url.hash) {
    throw new UsageError(`not an http or https origin: ${text}`);
  }
  return url.origin;
}

function normalizeOrigins(list: string[]): string[] {
  return [...new Set(list.map(normalizeOrigin))];
}

function parsePort(text: string, source: string): number {
  if (!/^[0-9]{1,5}$/.test(text) || Number(text) > 65535) throw new UsageError(`${source}: not a port number: ${text}`);
  return Number(text);
}

/** An ISO date (midnight UTC) or date and time, as milliseconds. */
export function parseTime(text: string, source: string): number {
  const ms = /^\d{4}-\d{2}-\d{2}$/.test(text) ? Date.parse(`${text}T00:00:00Z`) : /^\d{4}-\d{2}-\d{2}T/.test(text) ? Date.parse(text) : NaN;
  if (Number.isNaN(ms)) throw new UsageError(`${source}: not a date or ISO date and time: ${text}`);
  return ms;
}

function parseSeed(text: string): SeedName {
  if (!(SEED_NAMES as readonly string[]).includes(text)) throw new UsageError(`--seed: one of ${SEED_NAMES.join(", ")}, not ${text}`);
  return text as SeedName;
}

export const USAGE = `Usage: local-service [options]

  --port N              port to listen on (env LOCAL_BACKEND_PORT; default ${DEFAULT_PORT}; 0 picks a free one)
  --host ADDRESS        address to listen on (default 127.0.0.1); a loopback address unless
                        --serve-sign-in-to-network is given too
  --serve-sign-in-to-network
                        allow a --host that other machines reach: they can all sign in as any
                        user, since the sign-in here has no passwords
  --data DIR            folder of the database and stored files (env LOCAL_SERVICE_DATA_DIR;
                        default $XDG_DATA_HOME/io.trovena.local-service)
  --seed NAME           data of a new data folder: demo, test, large or dashboard (env LOCAL_SERVICE_SEED; default demo)
  --fresh               delete the database and seed afresh
  --website-origin URL  a website origin (repeatable; env LOCAL_SERVICE_WEBSITE_ORIGINS, comma-separated);
                        replaces the default list (127.0.0.1/localhost on ports 4173 and 3810, and
                        TROVENA_WEBSITE_ORIGIN)
  --public-origin URL   the sign-in origin that GET /api/v1/config names (env LOCAL_SERVICE_PUBLIC_ORIGIN;
                        default the origin the service listens on)
  --releases DIR        folder served as the release feed under /desktop/ (env LOCAL_SERVICE_RELEASES_DIR)
  --now TIME            stop the service's clock at TIME (YYYY-MM-DD or an ISO date and time; default
                        the real clock); test control can move it
  --test-control        enable the fault-injection and sign-in shortcuts under /__control/
  --quiet               do not log requests
  --help                show this text
`;

export function parseCommandLine(argv: string[], env: NodeJS.ProcessEnv = process.env): ServiceOptions | "help" {
  const options = defaultOptions({ logRequests: true, dataDir: env.LOCAL_SERVICE_DATA_DIR || defaultDataDir(env) });
  if (env.LOCAL_BACKEND_PORT) options.port = parsePort(env.LOCAL_BACKEND_PORT, "LOCAL_BACKEND_PORT");
  if (env.LOCAL_SERVICE_SEED) options.seed = parseSeed(env.LOCAL_SERVICE_SEED);
  if (env.LOCAL_SERVICE_WEBSITE_ORIGINS) {
    options.websiteOrigins = normalizeOrigins(env.LOCAL_SERVICE_WEBSITE_ORIGINS.split(",").filter((s) => s.trim() !== ""));
  }
  if (env.LOCAL_SERVICE_PUBLIC_ORIGIN) options.publicOrigin = normalizeOrigin(env.LOCAL_SERVICE_PUBLIC_ORIGIN);
  if (env.LOCAL_SERVICE_RELEASES_DIR) options.releasesDir = path.resolve(env.LOCAL_SERVICE_RELEASES_DIR);

  const websiteOrigins: string[] = [];
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i] as string;
    const [flag, inline] = arg.startsWith("--") && arg.includes("=") ? [arg.slice(0, arg.indexOf("=")), arg.slice(arg.indexOf("=") + 1)] : [arg, undefined];
    const value = (): string => {
      if (inline !== undefined) return inline;
      const next = argv[++i];
      if (next === undefined) throw new UsageError(`${flag} needs a value`);
      return next;
    };
    switch (flag) {
      case "--port":
        options.port = parsePort(value(), "--port");
        break;
      case "--host":
        options.host = value();
        break;
      case "--data":
        options.dataDir = path.resolve(value());
        break;
      case "--seed":
        options.seed = parseSeed(value());
        break;
      case "--fresh":
        options.fresh = true;
        break;
      case "--website-origin":
        websiteOrigins.push(normalizeOrigin(value()));
        break;
      case "--public-origin":
        options.publicOrigin = normalizeOrigin(value());
        break;
      case "--releases":
        options.releasesDir = path.resolve(value());
        break;
      case "--now": {
        const fixed = parseTime(value(), "--now");
        options.now = () => fixed;
        break;
      }
      case "--test-control":
        options.testControl = true;
        break;
      case "--serve-sign-in-to-network":
        options.serveSignInToNetwork = true;
        break;
      case "--quiet":
        options.logRequests = false;
        break;
      case "--help":
      case "-h":
        return "help";
      default:
        throw new UsageError(`unknown option: ${arg}`);
    }
  }
  if (websiteOrigins.length > 0) options.websiteOrigins = [...new Set(websiteOrigins)];
  checkHost(options);
  return options;
}
