#!/usr/bin/env node
// Points the desktop app at the local service on a port: writes the backend origin into the app's
// config.json, keeping the rest of the file.
//   point-app-at-local-service.mjs <config.json> <port>
// A loopback origin there is a local service's, so it follows the port. An origin on another host is
// the user's own choice of server and stays; so does a file that is not valid JSON (the app reports
// it), since rewriting either would lose what the user wrote.
import fs from "node:fs";
import path from "node:path";

const [file, port] = process.argv.slice(2);
const origin = `http://localhost:${port}`;
const say = (text) => console.log(`start-local-service: ${text}`);

function isLoopback(hostname) {
  return hostname === "localhost" || hostname === "[::1]" || /^127\.\d+\.\d+\.\d+$/.test(hostname);
}

// Whether `value` already reaches the service on `port` (127.0.0.1 and localhost alike: its tokens
// are stored for the origin as written, so an equivalent one is left as it is).
function reachesService(value) {
  try {
    const url = new URL(value);
    return url.protocol === "http:" && isLoopback(url.hostname) && url.port === port;
  } catch {
    return false;
  }
}

function isLoopbackOrigin(value) {
  try {
    return isLoopback(new URL(value).hostname);
  } catch {
    return false;
  }
}

// The same text the app itself writes: two-space indentation, no newline at the end; written beside
// the file and renamed over it, with the file's own permissions (a new file: the umask's).
function write(config, mode) {
  const target = fs.existsSync(file) ? fs.realpathSync(file) : file;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  const temporary = `${target}.tmp.${process.pid}`;
  try {
    fs.writeFileSync(temporary, JSON.stringify(config, null, 2));
    if (mode !== undefined) fs.chmodSync(temporary, mode);
    fs.renameSync(temporary, target);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    console.error(`start-local-service: could not write ${file}: ${error.message}`);
    process.exit(1);
  }
}

if (!fs.existsSync(file)) {
  write({ backend_origin: origin, printing: { printers: [] } });
  say(`the app will use ${origin} (${file})`);
  process.exit(0);
}

let config;
try {
  config = JSON.parse(fs.readFileSync(file, "utf8"));
} catch (error) {
  console.error(`start-local-service: ${file} is not valid JSON (${error.message}); left as it is, so the app may not use ${origin}`);
  process.exit(0);
}
if (config === null || typeof config !== "object" || Array.isArray(config)) {
  console.error(`start-local-service: ${file} holds no JSON object; left as it is, so the app may not use ${origin}`);
  process.exit(0);
}

const current = typeof config.backend_origin === "string" ? config.backend_origin.trim() : "";
if (current !== "" && reachesService(current)) {
  say(`the app uses ${current} (${file})`);
} else if (current !== "" && !isLoopbackOrigin(current)) {
  say(`the app keeps its backend server ${current} (${file}); choose ${origin} in its settings to use the local service`);
} else {
  // First, where the app puts it, unless the file already has it somewhere.
  config = { backend_origin: origin, ...config, backend_origin: origin };
  write(config, fs.statSync(file).mode & 0o7777);
  say(`the app will use ${origin}${current ? ` instead of ${current}` : ""} (${file})`);
}
