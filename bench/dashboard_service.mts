// Dashboard and bulk edit in the local service: GET /databases/{db}/stats over the large seed's
// 5,000 items, and a bulk update of 50 of them that changes every item each time (the location
// alternates and a tag is added or removed), over HTTP on loopback with the database on disk.
//   cd local-service && node --import tsx ../bench/dashboard_service.mts [--runs N]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { startService } from "../local-service/src/service.ts";

const { values } = parseArgs({ options: { runs: { type: "string", default: "200" } } });
const runs = Number(values.runs);
const WARM_UP = 20;

function stats(samples: number[]) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return `median ${at(0.5).toFixed(2)} ms, p5–p95 ${at(0.05).toFixed(2)}–${at(0.95).toFixed(2)} ms, min–max ${sorted[0]!.toFixed(2)}–${sorted.at(-1)!.toFixed(2)} ms`;
}

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "dashboard-bench-"));
const running = await startService({ port: 0, seed: "large", dataDir, testControl: true, logRequests: false });
const store = running.service.store;
const archive = store.databases.find({ name: "Ada's archive" })!;
const signIn = await fetch(`${running.url}/__control/sign-in`, {
  method: "POST",
  headers: { "content-type": "application/json", "x-trovena-test-control": "1" },
  body: JSON.stringify({ email: "ada@example.test", client_id: "desktop", code_challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM" }),
});
const { code } = (await signIn.json()) as { code: string };
const exchanged = await fetch(`${running.url}/api/v1/auth/exchange`, {
  method: "POST",
  headers: { "content-type": "application/json" },
  body: JSON.stringify({ properties: { code, code_verifier: "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk" } }),
});
const { access_token: token } = (await exchanged.json()) as { access_token: string };
const headers = { authorization: `Bearer ${token}`, "content-type": "application/json" };

async function measure(name: string, send: (i: number) => Promise<Response>) {
  const samples: number[] = [];
  for (let i = 0; i < runs + WARM_UP; i++) {
    const started = performance.now();
    const answer = await send(i);
    await answer.arrayBuffer();
    if (answer.status !== 200) throw new Error(`${name}: ${answer.status}`);
    if (i >= WARM_UP) samples.push(performance.now() - started);
  }
  console.log(`  ${name}: ${runs} requests, ${stats(samples)}`);
}

const ids = store.items.all({ database_id: archive.id }).slice(0, 50).map((item) => item.id);
const locations = store.references.all({ database_id: archive.id, kind: "locations" }).slice(0, 2).map((r) => r.id);
console.log(`${store.items.count({ database_id: archive.id })} items in ${archive.name}`);
await measure("GET /databases/{db}/stats", () => fetch(`${running.url}/api/v1/databases/${archive.id}/stats`, { headers }));
await measure("PATCH /databases/{db}/items/bulk_update (50 items, each changed)", (i) =>
  fetch(`${running.url}/api/v1/databases/${archive.id}/items/bulk_update`, {
    method: "PATCH",
    headers,
    body: JSON.stringify({ item_ids: ids, properties: { location: { id: locations[i % 2] }, tags: i % 2 ? { remove: ["bench"] } : { add: ["bench"] } } }),
  }),
);
await running.close();
fs.rmSync(dataDir, { recursive: true, force: true });
