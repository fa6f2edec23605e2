// The build settings shared with the native build: build-settings.env at the repository root gives
// the defaults, and a variable of the same name in the environment overrides one (the CMake build
// runs `npm run build` with every setting in its environment).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export interface BuildSettings {
  DEFAULT_BACKEND_ORIGIN: string;
  TROVENA_PUBLIC_SITE_ORIGIN: string;
}

const SETTINGS_FILE = fileURLToPath(new URL("../build-settings.env", import.meta.url));

export function parseSettingsFile(text: string): Record<string, string> {
  const values: Record<string, string> = {};
  for (const line of text.split(/\r?\n/)) {
    const match = /^([A-Z_]+)=(.*)$/.exec(line);
    if (match) values[match[1]!] = match[2]!;
  }
  return values;
}

export function loadBuildSettings(env: NodeJS.ProcessEnv = process.env): BuildSettings {
  const fromFile = parseSettingsFile(readFileSync(SETTINGS_FILE, "utf8"));
  const pick = (name: keyof BuildSettings): string => {
    const value = env[name] ?? fromFile[name];
    if (value === undefined || value === "") {
      throw new Error(`build setting ${name} is missing from build-settings.env and the environment`);
    }
    return value;
  };
  return {
    DEFAULT_BACKEND_ORIGIN: checkOrigin("DEFAULT_BACKEND_ORIGIN", pick("DEFAULT_BACKEND_ORIGIN")),
    TROVENA_PUBLIC_SITE_ORIGIN: checkOrigin("TROVENA_PUBLIC_SITE_ORIGIN", pick("TROVENA_PUBLIC_SITE_ORIGIN")),
  };
}

/** A setting that names an origin must be exactly one: http or https, a host, no path. */
function checkOrigin(name: string, value: string): string {
  let url: URL | null = null;
  try {
    url = new URL(value);
  } catch {
    url = null;
  }
  if (!url || (url.protocol !== "https:" && url.protocol !== "http:") || url.origin !== value) {
    throw new Error(`build setting ${name} must be an http or https origin without a path, not "${value}"`);
  }
  return value;
}
