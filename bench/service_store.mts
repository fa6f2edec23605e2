// Local service store benchmark: the time of one small write over HTTP on loopback, against a
// database on disk holding 3, 5,000 and 50,000 items with their references (tags, status, location,
// acquisition, warranty, identifier), the service in its own process (the harness's). A one-field
// write should cost the same at every size.
//   cd local-service && node --import tsx ../bench/service_store.mts [--writes N] [--sizes 3,5000,50000]
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { formatItemTag } from "../local-service/src/store/databases.ts";
import { addItem } from "../local-service/src/store/items.ts";
import { DATABASE_FILE } from "../local-service/src/store/open-store.ts";
import type { Store } from "../local-service/src/store/store.ts";
import { databaseId, desktopToken, startService } from "./harness.mjs";
import { seededDataFolder } from "./service-data.mts";

const { values } = parseArgs({ options: { writes: { type: "string", default: "300" }, sizes: { type: "string", default: "3,5000,50000" } } });
const writes = Number(values.writes);
const sizes = values.sizes.split(",").map(Number);

/** Grows Ada's home to `total` items, each with two tags and its references. */
function addItems(store: Store, total: number): number {
  const home = store.databases.find({ name: "Ada's home" })!;
  const existing = store.items.count({ database_id: home.id });
  const ref = (kind: string) => store.references.find({ database_id: home.id, kind: kind as never })!.id;
  const tags = [0, 1, 2, 3].map((i) => store.tags.insert({ id: store.nextId(), database_id: home.id, name: `bench ${i}`, color: null }).id);
  const [status, location, condition, purchase, manufacturer, isbn] = [
    ref("statuses"), ref("locations"), ref("conditions"), ref("acquisition_types"), ref("warranty_types"), ref("identifier_types"),
  ];
  store.transaction(() => {
    for (let n = existing + 1; n <= total; n++) {
      const id = store.nextId();
      addItem(store, {
        id, database_id: home.id, item_number: 100 + n, item_tag: formatItemTag("HOME-", 100 + n, 6),
        name: `Bench item ${n}`, sub_text: "sub text", notes: "Some notes about this item.", category_id: "book",
        properties: [{ key: "author", value: "Someone" }], tag_ids: [tags[n % 4]!, tags[(n + 1) % 4]!],
        status_id: status, condition_id: condition, location_id: location, owner_id: null, assignee_id: null,
        acquisition: { item_id: id, acquisition_type_id: purchase, source_id: null, date: "2024-01-01", cost: "10.00", reference: null, notes: null },
        images: [], documents: [], created_at: 1_700_000_000 + n, updated_at: 1_700_000_000 + n,
      });
      store.warranties.insert({ id: store.nextId(), item_id: id, warranty_type_id: manufacturer, expires_on: "2030-01-01", cost: null, notes: null });
      store.identifiers.insert({ id: store.nextId(), item_id: id, identifier_type_id: isbn, identifier: `978${n}` });
    }
  });
  return location;
}

function stats(samples: number[]) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  return `median ${at(0.5).toFixed(2)} ms, p5–p95 ${at(0.05).toFixed(2)}–${at(0.95).toFixed(2)} ms, min–max ${sorted[0]!.toFixed(2)}–${sorted.at(-1)!.toFixed(2)} ms`;
}

for (const size of sizes) {
  const data = seededDataFolder("test", (store) => ({ location: addItems(store, size), items: store.items.count() }));
  const { location } = data.filled;
  const service = await startService({ seed: "test", data: data.folder, testControl: true });
  const token = await desktopToken(service.url);
  const headers = { authorization: `Bearer ${token}`, "content-type": "application/json" };
  const home = await databaseId(service.url, token, "Ada's home");
  const cases: [string, string, (i: number) => unknown][] = [
    ["PATCH /user (name)", "/api/v1/user", (i) => ({ properties: { name: `Ada ${i}` } })],
    ["PATCH /databases/{db} (name; every item belongs to it)", `/api/v1/databases/${home}`, (i) => ({ properties: { name: `Home ${i}` } })],
    ["PATCH /locations/{id} (name; every item points at it, its item count in the answer)", `/api/v1/locations/${location}`, (i) => ({ properties: { name: `Room ${i}` } })],
  ];
  console.log(`${data.filled.items} items, ${fs.statSync(path.join(data.folder, DATABASE_FILE)).size >> 20} MiB on disk`);
  for (const [name, url, body] of cases) {
    const samples: number[] = [];
    for (let i = 0; i < writes + 20; i++) {
      const started = performance.now();
      const answer = await fetch(service.url + url, { method: "PATCH", headers, body: JSON.stringify(body(i)) });
      await answer.arrayBuffer();
      if (answer.status !== 200) throw new Error(`${name}: ${answer.status}`);
      if (i >= 20) samples.push(performance.now() - started);
    }
    console.log(`  ${name}: ${writes} writes, ${stats(samples)}`);
  }
  await service.stop();
  data.remove();
}
