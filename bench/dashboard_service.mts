// Dashboard and bulk edit in the local service: GET /databases/{db}/stats over the large seed's
// 5,000 items, and a bulk update of 50 of them that changes every item each time (the location
// alternates and a tag is added or removed), over HTTP on loopback to the service in its own process
// (the harness's), with the database on disk.
//   cd local-service && node --import tsx ../bench/dashboard_service.mts [--runs N]
import { parseArgs } from "node:util";
import { databaseId, desktopToken, startService } from "./harness.mjs";
import { seededDataFolder } from "./service-data.mts";

const { values } = parseArgs({ options: { runs: { type: "string", default: "200" } } });
const runs = Number(values.runs);
const WARM_UP = 20;

function stats(samples: number[]) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return `median ${at(0.5).toFixed(2)} ms, p5–p95 ${at(0.05).toFixed(2)}–${at(0.95).toFixed(2)} ms, min–max ${sorted[0]!.toFixed(2)}–${sorted.at(-1)!.toFixed(2)} ms`;
}

// The items and locations the bulk update changes, read from the seeded folder before the service starts.
const data = seededDataFolder("large", (store) => {
  const archive = store.databases.find({ name: "Ada's archive" })!;
  return {
    count: store.items.count({ database_id: archive.id }),
    ids: store.items.all({ database_id: archive.id }).slice(0, 50).map((item) => item.id),
    locations: store.references.all({ database_id: archive.id, kind: "locations" }).slice(0, 2).map((r) => r.id),
  };
});
const service = await startService({ seed: "large", data: data.folder, testControl: true });
const token = await desktopToken(service.url);
const archiveId = await databaseId(service.url, token, "Ada's archive");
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

const { ids, locations } = data.filled;
console.log(`${data.filled.count} items in Ada's archive`);
await measure("GET /databases/{db}/stats", () => fetch(`${service.url}/api/v1/databases/${archiveId}/stats`, { headers }));
await measure("PATCH /databases/{db}/items/bulk_update (50 items, each changed)", (i) =>
  fetch(`${service.url}/api/v1/databases/${archiveId}/items/bulk_update`, {
    method: "PATCH",
    headers,
    body: JSON.stringify({ item_ids: ids, properties: { location: { id: locations[i % 2] }, tags: i % 2 ? { remove: ["bench"] } : { add: ["bench"] } } }),
  }),
);
await service.stop();
data.remove();
