// Exports in the local service: a CSV-only export of 10,000 items (the large seed's archive, its
// items doubled and their files left out), from the request until the list reports it ready, while
// GET /user is asked again and again; over HTTP on loopback to the service in its own process (the
// harness's), with the database on disk.
//   cd local-service && node --import tsx ../bench/export_service.mts [--runs N]
import { parseArgs } from "node:util";
import { databaseId, desktopToken, startService } from "./harness.mjs";
import { seededDataFolder } from "./service-data.mts";

const { values } = parseArgs({ options: { runs: { type: "string", default: "5" } } });
const runs = Number(values.runs);

const at = (sorted: number[], q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;

const data = seededDataFolder("large", (store) => {
  const archive = store.databases.find({ name: "Ada's archive" })!;
  const items = store.items.all({ database_id: archive.id });
  for (const item of items) {
    store.items.insert({ ...item, id: store.nextId(), item_number: item.item_number + items.length, item_tag: `${item.item_tag}-B` });
  }
  store.items.statement("UPDATE items SET images = '[]', documents = '[]' WHERE database_id = ?").run(archive.id);
  return store.items.count({ database_id: archive.id });
});
const itemCount = data.filled;
const service = await startService({ seed: "large", data: data.folder, testControl: true });
const token = await desktopToken(service.url);
const headers = { authorization: `Bearer ${token}` };
const exportsUrl = `${service.url}/api/v1/databases/${await databaseId(service.url, token, "Ada's archive")}/exports`;

console.log(`export of ${itemCount} items, CSV only, ${runs} runs`);
const readyTimes: number[] = [];
const userTimes: number[] = [];
for (let run = 0; run < runs; run++) {
  let building = true;
  const asker = (async () => {
    while (building) {
      const started = performance.now();
      const answer = await fetch(`${service.url}/api/v1/user`, { headers });
      await answer.arrayBuffer();
      userTimes.push(performance.now() - started);
    }
  })();
  const started = performance.now();
  const created = await fetch(exportsUrl, { method: "POST", headers });
  if (created.status !== 201) throw new Error(`start: ${created.status} ${await created.text()}`);
  const { export: made } = (await created.json()) as { export: { id: number } };
  for (;;) {
    const list = (await (await fetch(exportsUrl, { headers })).json()) as { exports: { id: number; status: string; archive_byte_size: number }[] };
    const mine = list.exports.find((e) => e.id === made.id)!;
    if (mine.status === "failed") throw new Error("the export failed");
    if (mine.status === "ready") {
      readyTimes.push(performance.now() - started);
      if (run === 0) console.log(`  archive: ${mine.archive_byte_size} bytes`);
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  building = false;
  await asker;
}
const ready = [...readyTimes].sort((a, b) => a - b);
const user = [...userTimes].sort((a, b) => a - b);
console.log(`  ready after: median ${at(ready, 0.5).toFixed(0)} ms, min–max ${ready[0]!.toFixed(0)}–${ready.at(-1)!.toFixed(0)} ms`);
console.log(
  `  GET /user meanwhile: ${user.length} requests, median ${at(user, 0.5).toFixed(1)} ms, p95 ${at(user, 0.95).toFixed(1)} ms, max ${user.at(-1)!.toFixed(1)} ms`,
);
await service.stop();
data.remove();
