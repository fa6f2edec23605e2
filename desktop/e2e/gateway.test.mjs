// The real app's API gateway with the proxy variables pointing at a recording proxy on loopback, a
// token stored for a backend on loopback and a second backend that the first redirects to: the
// loopback backend and its token never go through the proxy; a redirected answer from elsewhere, or
// a body with a NUL byte, does not make the app forget the token; a proxy that refuses the tunnel to
// an https backend could not connect; and a config.json with a tail after a NUL is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer as createTcpServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { Session, until, isolatedAppEnv } from "./webdriver.mjs";

const exec = promisify(execFile);
const app = process.env.TROVENA_APP;
const TOKEN_SERVICE = "io.trovena.desktop.access-token";
const INVALID = JSON.stringify({ error: { code: "invalid_access_token" } });

function listen(server) {
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

function close(server) {
  server.closeAllConnections?.();
  return new Promise((resolve) => server.close(() => resolve()));
}

// Records the head of every request and answers a plain one with "via proxy", a CONNECT with 403.
async function recordingProxy() {
  const heads = [];
  const server = createTcpServer((socket) => {
    let head = "";
    socket.on("data", (chunk) => {
      head += chunk.toString("latin1");
      if (!head.includes("\r\n\r\n")) return;
      heads.push(head);
      socket.end(
        head.startsWith("CONNECT ")
          ? "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"
          : "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia proxy",
      );
    });
    socket.on("error", () => {});
  });
  const port = await listen(server);
  return { url: `http://127.0.0.1:${port}`, heads, close: () => close(server) };
}

function backend(routes) {
  const server = createHttpServer((request, response) => {
    const route = routes[request.url];
    if (route) return route(request, response);
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ authorization: request.headers.authorization ?? null }));
  });
  return server;
}

const storeToken = (account, token) =>
  new Promise((resolve, reject) => {
    const child = spawn("secret-tool", ["store", "--label=Trovena e2e", "service", TOKEN_SERVICE, "account", account], {
      stdio: ["pipe", "ignore", "inherit"],
    });
    child.once("exit", (code) => (code === 0 ? resolve() : reject(new Error(`secret-tool store: ${code}`))));
    child.stdin.end(token);
  });

const clearToken = (account) =>
  exec("secret-tool", ["clear", "service", TOKEN_SERVICE, "account", account]).catch(() => {});

test("the gateway keeps loopback off the proxy and the token with its own origin", async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  const proxy = await recordingProxy();
  const elsewhere = backend({
    "/api/v1/rejects": (request, response) => {
      response.writeHead(401, { "content-type": "application/json" });
      response.end(INVALID);
    },
  });
  const elsewherePort = await listen(elsewhere);
  const home = backend({
    "/api/v1/away": (request, response) => {
      response.writeHead(302, { location: `http://127.0.0.1:${elsewherePort}/api/v1/rejects` });
      response.end();
    },
    "/api/v1/rejects-with-nul": (request, response) => {
      response.writeHead(401, { "content-type": "application/json" });
      response.end(`${INVALID}\0x`);
    },
  });
  const origin = `http://127.0.0.1:${await listen(home)}`;
  const account = origin.replace(/[:/]/g, "_");
  const token = `e2e-gateway-${process.pid}`;
  await storeToken(account, token);

  const dir = mkdtempSync(join(tmpdir(), "trovena-e2e-gateway-"));
  const configDir = join(dir, "config", "io.trovena.desktop");
  mkdirSync(configDir, { recursive: true });
  const configFile = join(configDir, "config.json");
  writeFileSync(configFile, JSON.stringify({ backend_origin: origin }));
  // The app alone has the proxy variables: the driver would take them for its own connection to the
  // app. A wrapper sets them and becomes the app. GIO, which carries the app's end of the automation
  // connection, is told to use no proxy; libcurl, the gateway's client, does not read that setting.
  const wrapper = join(dir, "app-behind-proxy");
  const variables = ["http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"];
  writeFileSync(
    wrapper,
    `#!/bin/sh\n${variables.map((name) => `export ${name}='${proxy.url}'`).join("\n")}\n` +
      `unset no_proxy NO_PROXY\nexport GIO_USE_PROXY_RESOLVER=dummy\nexec '${app}' "$@"\n`,
    { mode: 0o755 },
  );
  let session;
  try {
    session = await Session.start({ app: wrapper, env: isolatedAppEnv(dir) });
    await until(() => session.execute("return typeof window.__TROVENA_SHELL__ === 'object';"), {
      what: "the bridge",
      timeout: 60000,
    });
    const send = (request) => session.invoke("desktop_api_request", { request });
    const authorizationSeen = async () => {
      const answer = await send({ method: "GET", path: "/user" });
      assert.equal(answer.ok, true, JSON.stringify(answer));
      return JSON.parse(answer.value.body).authorization;
    };

    assert.equal(await authorizationSeen(), `Bearer ${token}`, "the backend itself has the request and its token");

    const nul = await send({ method: "GET", path: "/rejects-with-nul" });
    assert.equal(nul.value?.status, 401, JSON.stringify(nul));
    assert.equal(await authorizationSeen(), `Bearer ${token}`, "a body with a NUL byte is no verdict on the token");

    const away = await send({ method: "GET", path: "/away" });
    assert.equal(away.value?.response_url, `http://127.0.0.1:${elsewherePort}/api/v1/rejects`, JSON.stringify(away));
    assert.equal(away.value?.status, 401);
    assert.equal(await authorizationSeen(), `Bearer ${token}`, "another origin's 401 does not forget the token");

    const tunnel = await send({ method: "GET", path: "/user", backend_origin: "https://backend.test" });
    assert.equal(tunnel.ok, false, JSON.stringify(tunnel));
    assert.match(tunnel.error, /^could not connect: .* \(https:\/\/backend\.test\/api\/v1\/user\)$/);

    const text = JSON.stringify({ backend_origin: origin });
    writeFileSync(configFile, `${text}\0{"printing":5, garbage`);
    assert.deepEqual(await session.invoke("get_backend_origin", {}), {
      ok: false,
      type: "string",
      error: `unexpected NUL byte at line 1 column ${text.length + 1}`,
    });

    // Only the tunnel to the backend elsewhere went to the proxy (and perhaps the update check).
    assert.ok(proxy.heads.some((head) => head.startsWith("CONNECT backend.test:443 ")), proxy.heads.join("|"));
    for (const head of proxy.heads) {
      assert.ok(!head.includes("127.0.0.1") && !head.includes(token), `not for the proxy: ${head}`);
    }
  } finally {
    await session?.stop();
    await clearToken(account);
    await Promise.all([proxy.close(), close(home), close(elsewhere)]);
    rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
