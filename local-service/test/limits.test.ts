// What one client may not do to the others: oversized members, bodies and search texts, trickling
// connections, many large bodies at once, and a sign-in served beyond this machine.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, describe, test } from "node:test";
import { bodyLimitOf, MiB } from "../src/http/limits.ts";
import { api } from "../src/http/router.ts";
import { parseCommandLine, UsageError } from "../src/options.ts";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, desktopToken, start } from "./helpers.ts";

/** A connection that sends `head` (and then whatever the test writes) and collects the answer. */
function connect(url: string) {
  const { port } = new URL(url);
  const socket = net.connect(Number(port), "127.0.0.1");
  let received = "";
  socket.setEncoding("latin1");
  socket.on("data", (chunk: string) => (received += chunk));
  socket.on("error", () => undefined);
  const closed = new Promise<string>((resolve) => socket.once("close", () => resolve(received)));
  return { socket, closed, received: () => received };
}

const statusOf = (answer: string) => Number(/^HTTP\/1\.1 (\d{3})/.exec(answer)?.[1] ?? 0);

/** A new client on a connection of its own asks for something small and is answered. */
async function probe(url: string): Promise<void> {
  const client = connect(url);
  client.socket.write("GET /api/v1/config HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const answer = await client.closed;
  assert.equal(statusOf(answer), 200, `another client is still answered: ${answer.slice(0, 100)}`);
}

describe("size caps", () => {
  let running: RunningService;
  let token: string;
  let home: number;
  before(async () => {
    running = await start();
    token = await desktopToken(running.url, "ada@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
  });
  after(() => running.close());

  test("an oversized member is refused with its sentence and nothing is stored", async () => {
    const started = await call(running.url, "/api/v1/passkeys/register/start", { method: "POST", token, body: {} });
    const cases: [string, string, string, unknown, string][] = [
      ["a user name", "PATCH", "/api/v1/user", { properties: { name: "n".repeat(61) } }, "Name is too long (maximum is 60 characters)."],
      ["a database name", "POST", "/api/v1/databases", { properties: { name: "d".repeat(101) } }, "Name is too long (maximum is 100 characters)."],
      ["a location name", "POST", `/api/v1/databases/${home}/locations`, { properties: { name: "l".repeat(101) } }, "Name is too long (maximum is 100 characters)."],
      [
        "a passkey credential",
        "POST",
        "/api/v1/passkeys/register/complete",
        { properties: { name: "Key", challenge_token: started.json.challenge.challenge_token, credential: "c".repeat(40_000) } },
        "Credential is too long (maximum is 32768 characters).",
      ],
      ["a search text", "POST", `/api/v1/databases/${home}/items/search`, { query: { text: "x".repeat(501) } }, "Text is too long (maximum is 500 characters)."],
      ["a search of many words", "POST", `/api/v1/databases/${home}/items/search`, { query: { text: Array.from({ length: 21 }, (_, i) => `w${i}`).join(" ") } }, "Text may hold at most 20 different words."],
    ];
    for (const [name, method, path, body, sentence] of cases) {
      const error = assertErrorBody(await call(running.url, path, { method, token, body }), 422, "validation_failed");
      assert.deepEqual(error.detail.details, [sentence], name);
    }
    assert.equal((await call(running.url, "/api/v1/user", { token })).json.user.name, "Ada Lovelace");
    assert.equal((await call(running.url, "/api/v1/passkeys", { token })).json.passkeys.length, 0);
  });

  test("a search text at the caps is answered", async () => {
    const text = Array.from({ length: 20 }, () => "lighthouse").join(" ");
    const answer = await call(running.url, `/api/v1/databases/${home}/items/search`, { method: "POST", token, body: { query: { text } } });
    assert.equal(answer.status, 200, answer.text);
    assert.deepEqual(answer.json.items.map((i: { name: string }) => i.name), ["Lighthouse"]);
  });

  test("a body over its route's cap is refused with 413 and the connection closed, declared or streamed", async () => {
    const cases: { name: string; head: string; body?: string; chunks?: number }[] = [
      { name: "an exchange declaring 5 KiB", head: "POST /api/v1/auth/exchange HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 5120\r\n\r\n" },
      { name: "an exchange declaring 1 GiB", head: `POST /api/v1/auth/exchange HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: ${1024 * MiB}\r\n\r\n`, body: "{" },
      { name: "an exchange streaming past 4 KiB", head: "POST /api/v1/auth/exchange HTTP/1.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n", chunks: 10 },
      { name: "a sign-in form of 9 KiB", head: "POST /start HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 9216\r\n\r\n" },
      { name: "a user change of 2 MiB", head: `PATCH /api/v1/user HTTP/1.1\r\nContent-Type: application/json\r\nAuthorization: Bearer ${token}\r\nContent-Length: ${2 * MiB}\r\n\r\n` },
    ];
    for (const { name, head, body, chunks } of cases) {
      const client = connect(running.url);
      client.socket.write(head.replace("HTTP/1.1\r\n", "HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
      if (body) client.socket.write(body);
      // A streamed body goes on until the service stops it; the connection must close anyway.
      for (let i = 0; i < (chunks ?? 0) && !client.socket.destroyed; i++) {
        client.socket.write(`400\r\n${"a".repeat(1024)}\r\n`);
        await new Promise((resolve) => setImmediate(resolve));
      }
      const answer = await client.closed;
      assert.equal(statusOf(answer), 413, `${name}: ${answer.slice(0, 200)}`);
      assert.match(answer, /"code":"payload_too_large"/, name);
      assert.match(answer, /\r\nconnection: close\r\n/i, name);
      await probe(running.url);
    }
  });

  test("the caps leave room for what the screens send", () => {
    const upload = 27 * MiB; // a 20 MiB image as base64 JSON
    for (const path of ["/api/v1/databases/{db}/uploads", "/api/v1/databases/{db}/document_uploads"]) {
      assert.ok(bodyLimitOf({ method: "POST", pattern: path }) > upload, path);
    }
  });
});

describe("time-outs", () => {
  let running: RunningService;
  let releaseStore: () => void = () => undefined;
  let holding = false;
  // Holds the store, as a slow request does, until the test lets go.
  const hold = api.post(
    "/test/hold",
    async () => {
      holding = true;
      await new Promise<void>((resolve) => (releaseStore = resolve));
      holding = false;
      return {};
    },
    { auth: "none" },
  );
  const measure = api.post("/test/measure", (ctx) => ({ length: JSON.stringify(ctx.body).length }), { auth: "none", bodyLimit: 32 * MiB });
  const limits = { headersTimeoutMs: 300, requestTimeoutMs: 600, keepAliveTimeoutMs: 300, timeoutCheckMs: 50 };
  before(async () => {
    running = await start({ extraRoutes: [hold, measure], limits });
  });
  after(() => running.close());

  /** Resolves once the deadline check has run enough times to pass every limit `times` over. */
  async function deadlinesPassed(times: number) {
    const until = running.service.deadlines.checks + Math.ceil((times * limits.requestTimeoutMs) / limits.timeoutCheckMs);
    while (running.service.deadlines.checks < until) await new Promise((resolve) => setImmediate(resolve));
  }

  test("a request that never finishes arriving is closed", async () => {
    const cases = [
      { name: "headers cut short", head: "GET /api/v1/config HTTP/1.1\r\nHost: 127.0.0.1\r\n" },
      { name: "a body cut short", head: "POST /api/v1/auth/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{" },
      { name: "nothing at all", head: "" },
    ];
    for (const { name, head } of cases) {
      const client = connect(running.url);
      client.socket.write(head);
      const answer = await client.closed;
      assert.ok(answer === "" || statusOf(answer) === 408, `${name}: ${answer.slice(0, 100)}`);
    }
  });

  test("time a request spends waiting behind other requests does not count against it", async () => {
    const slow = connect(running.url);
    slow.socket.write("POST /api/v1/test/hold HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    while (!holding) await new Promise((resolve) => setImmediate(resolve));
    // More than the socket holds unread: most of it stays with the client until its turn comes.
    const body = JSON.stringify({ data: "a".repeat(4 * MiB) });
    const waiting = connect(running.url);
    waiting.socket.write(`POST /api/v1/test/measure HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${body}`);
    await deadlinesPassed(3);
    releaseStore();
    assert.equal(statusOf(await slow.closed), 200);
    const answer = await waiting.closed;
    assert.equal(statusOf(answer), 200, answer.slice(0, 200));
    assert.match(answer, new RegExp(`"length":${body.length}`));
  });

  test("a kept-alive connection is closed once idle, but not when its next request came while the process was busy", async () => {
    const request = "GET /api/v1/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Resolves once `count` answers are in, or the connection closed before them.
    const answered = async (client: ReturnType<typeof connect>, count: number) => {
      let open = !client.socket.destroyed;
      client.socket.once("close", () => (open = false));
      while (open && (client.received().split("HTTP/1.1 200 OK").length - 1 < count || !client.received().endsWith("}"))) {
        await new Promise((resolve) => {
          client.socket.once("data", resolve);
          client.socket.once("close", resolve);
        });
      }
      assert.equal(client.received().split("HTTP/1.1 200 OK").length - 1, count, `answers: ${client.received().slice(0, 300)}`);
    };
    const idle = connect(running.url);
    idle.socket.write(request);
    await answered(idle, 1);
    await idle.closed;

    const reused = connect(running.url);
    reused.socket.write(request);
    await answered(reused, 1);
    // Our own work holds the process past the idle time; the client's next request is already sent.
    const end = performance.now() + 4 * limits.keepAliveTimeoutMs;
    while (performance.now() < end);
    reused.socket.write(request);
    await answered(reused, 2);
    reused.socket.destroy();
  });

  test("a busy process does not count against a request whose bytes were waiting to be read", async () => {
    const client = connect(running.url);
    await new Promise((resolve) => client.socket.once("connect", resolve));
    client.socket.write("GET /api/v1/config HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // Our own work holds the process past every deadline before the request is read.
    const end = performance.now() + 4 * limits.requestTimeoutMs;
    while (performance.now() < end);
    assert.equal(statusOf(await client.closed), 200);
  });
});

describe("connection limit", () => {
  let running: RunningService;
  const limits = { maxConnections: 50 };
  before(async () => {
    running = await start({ limits });
  });
  after(() => running.close());

  test("clients are told to reuse a connection for well under the time the service keeps it open", async () => {
    const answer = await call(running.url, "/api/v1/config");
    const hint = Number(/^timeout=(\d+)$/.exec(answer.headers.get("keep-alive") ?? "")?.[1]);
    const kept = running.service.options.limits.keepAliveTimeoutMs / 1000;
    assert.ok(hint >= 1 && hint <= kept / 2, `reuse for ${hint} s of the ${kept} s it stays open`);
  });

  test("2,000 trickling connections hold no more than the limit while a probe keeps answering", async () => {
    const clients: ReturnType<typeof connect>[] = [];
    let trickling = true;
    for (let i = 0; i < 2000; i++) {
      const client = connect(running.url);
      client.socket.write(i % 2 === 0 ? "POST /api/v1/auth/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n{" : "GET /api/v1/config HTTP/1.1\r\n");
      clients.push(client);
      if (i % 100 === 0) await probe(running.url);
    }
    const trickle = setInterval(() => {
      for (const client of clients) if (trickling && !client.socket.destroyed) client.socket.write(" ");
    }, 20);
    try {
      for (let i = 0; i < 5; i++) await probe(running.url);
      assert.ok(running.service.connections.size <= limits.maxConnections, `${running.service.connections.size} connections open`);
      assert.ok(running.service.connections.evicted > 0, "the oldest waiting connections made room");
    } finally {
      trickling = false;
      clearInterval(trickle);
      for (const client of clients) client.socket.destroy();
    }
  });
});

describe("large bodies", () => {
  let running: RunningService;
  const BODY = 4 * MiB;
  const sizes: number[] = [];
  before(async () => {
    // Takes a moment over each body, as storing an upload does.
    const echo = api.post(
      "/test/large",
      async (ctx) => {
        sizes.push(process.memoryUsage().rss);
        await new Promise((resolve) => setTimeout(resolve, 20));
        return { length: (ctx.body as { properties: { data: string } }).properties.data.length };
      },
      { auth: "none", bodyLimit: 32 * MiB },
    );
    // The usual deadlines: waiting for a slot is not the client's time.
    running = await start({ extraRoutes: [echo] });
  });
  after(() => running.close());

  test("100 large bodies at once are read a few at a time, with memory bounded, while a probe answers", async () => {
    const payload = Buffer.from(`{"properties":{"data":"${"a".repeat(BODY)}"}}`);
    const head = `POST /api/v1/test/large HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: ${payload.length}\r\nConnection: close\r\n\r\n`;
    const baseline = process.memoryUsage().rss;
    const clients = Array.from({ length: 100 }, () => {
      const client = connect(running.url);
      client.socket.write(head);
      client.socket.write(payload);
      return client;
    });
    await probe(running.url);
    const answers = await Promise.all(clients.map((c) => c.closed));
    assert.deepEqual(new Set(answers.map(statusOf)), new Set([200]));
    assert.ok(running.service.largeBodies.peak <= running.service.options.limits.concurrentLargeBodies, `${running.service.largeBodies.peak} at once`);
    const growth = (Math.max(...sizes) - baseline) / MiB;
    // Unbounded, 100 bodies of 4 MiB held at once take more than 800 MiB (buffer and text each).
    assert.ok(growth < 300, `memory grew by ${growth.toFixed(0)} MiB`);
  });

  test("100 exchanges declaring 32 MiB are refused before any is read", async () => {
    const clients = Array.from({ length: 100 }, () => {
      const client = connect(running.url);
      client.socket.write(`POST /api/v1/auth/exchange HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: ${32 * MiB}\r\n\r\n{`);
      return client;
    });
    const answers = await Promise.all(clients.map((c) => c.closed));
    assert.deepEqual(new Set(answers.map(statusOf)), new Set([413]));
    await probe(running.url);
  });
});

describe("where it listens", () => {
  test("only loopback addresses unless the sign-in is served to the network by name", async () => {
    const cases: [string[], string | null][] = [
      [["--host", "127.0.0.1"], "127.0.0.1"],
      [["--host", "127.0.0.2"], "127.0.0.2"],
      [["--host", "::1"], "::1"],
      [["--host", "localhost"], "localhost"],
      [["--host", "0.0.0.0"], null],
      [["--host", "::"], null],
      [["--host", "192.168.1.20"], null],
      [["--host", "127.example.com"], null],
      [["--host", "0.0.0.0", "--serve-sign-in-to-network"], "0.0.0.0"],
    ];
    for (const [argv, host] of cases) {
      if (host === null) {
        assert.throws(() => parseCommandLine(argv, {}), (error: Error) => error instanceof UsageError && /--serve-sign-in-to-network/.test(error.message), argv.join(" "));
      } else {
        const options = parseCommandLine(argv, {});
        assert.equal(options !== "help" && options.host, host);
      }
    }
    await assert.rejects(start({ host: "0.0.0.0" }), /not a loopback address/);
  });
});
