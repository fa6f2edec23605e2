// One big database for benchmarks and pager tests: "Ada's archive", 5,000 generated items with
// properties, tags, loans, warranties around the service's clock and small images. Generated from a fixed
// sequence: the same clock (--now) gives the same data.
import type { SeedBuilder, SeedItem } from "./seed-builder.ts";
import type { UserRecord } from "./records.ts";

export const LARGE_ITEM_COUNT = 5000;

const DAY = 86_400;

/** A small deterministic generator (mulberry32). */
function generator(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const IMAGE_COLOURS = ["#d97706", "#2563eb", "#059669", "#7c3aed", "#dc2626", "#0891b2"];
const image = (colour: string, index: number) => {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="${colour}"/><circle cx="32" cy="32" r="14" fill="white" fill-opacity="0.6"/></svg>`;
  const url = `data:image/svg+xml,${encodeURIComponent(svg)}`;
  return { id: 900_000 + index, primary: true, url, medium_url: url, thumb_url: url, filename: `photo-${index}.svg` };
};

const WORDS = ["Amber", "Brass", "Cedar", "Delta", "Ember", "Fjord", "Granite", "Harbour", "Iris", "Juniper", "Kestrel", "Lumen", "Meadow", "Nimbus", "Orchid", "Pebble", "Quartz", "Raven", "Saffron", "Tundra"];
const KINDS: { category: string; noun: string; props: (r: () => number, i: number) => Record<string, string> }[] = [
  { category: "book", noun: "Chronicles", props: (r, i) => ({ author: ["Le Guin", "Clarke", "Eliot", "Tolkien", "Jemisin"][i % 5]!, pages: String(100 + Math.floor(r() * 900)), format: ["Hardcover", "Paperback", "E-book"][i % 3]!, published_on: `19${50 + (i % 50)}-0${1 + (i % 9)}-1${i % 10}` }) },
  { category: "lego_set", noun: "Set", props: (r, i) => ({ set_number: String(10000 + i), pieces: String(Math.floor(r() * 5000)), theme: ["City", "Technic", "Space"][i % 3]!, complete: i % 4 === 0 ? "false" : "true" }) },
  { category: "electronics", noun: "Device", props: (r) => ({ brand: ["Brera", "Aurel", "Tidy", "Reed"][Math.floor(r() * 4)]!, power: String(Math.floor(r() * 2000)) }) },
  { category: "tool", noun: "Tool", props: (_r, i) => ({ power_source: ["Manual", "Corded", "Battery"][i % 3]!, voltage: String(12 + (i % 3) * 6) }) },
  { category: "board_game", noun: "Game", props: (r) => ({ play_time: String(15 + Math.floor(r() * 120)), complete: r() < 0.8 ? "true" : "false" }) },
  { category: "vinyl_record", noun: "Album", props: (_r, i) => ({ artist: ["Davis", "Mitchell", "Wonder"][i % 3]!, year: String(1950 + (i % 70)) }) },
];

/** Adds the large database to a store that already holds the test seed's users. */
export function largeDatabase(b: SeedBuilder, owner: UserRecord, now: number): void {
  const archive = b.database(owner, "Ada's archive", "ARC-", 5);
  const locations = ["Shelf A", "Shelf B", "Shelf C", "Basement", "Loft", "Garage", "Office", "Studio"];
  locations.forEach((name, i) => b.ref(archive, "locations", name, { default: i === 0 }));
  const owners = [["Ada", "self"], ["Charles", "partner"], ["Family", "joint_ownership"]] as const;
  owners.forEach(([name, type], i) => b.ref(archive, "owners", name, { type, default: i === 0 }));
  const assignees = [["Ada", "person"], ["Study", "room"], ["Archivist", "role"]] as const;
  assignees.forEach(([name, type]) => b.ref(archive, "assignees", name, { type }));
  const sources = [["City Books", "retail_store"], ["Online Market", "ecommerce_store"], ["Grandparents", "family"]] as const;
  sources.forEach(([name, type]) => b.ref(archive, "sources", name, { type }));
  for (const name of ["Lucy", "Mark", "Nora"]) b.ref(archive, "borrowers", name);
  const tags = ["favourite", "signed", "rare", "to sort", "fragile", "gift", "first edition", "insured", "display", "spare"];
  tags.forEach((name, i) => b.tag(archive, name, i % 2 === 0 ? IMAGE_COLOURS[i % IMAGE_COLOURS.length]! : null));

  const r = generator(20240229);
  const day = (days: number) => new Date((now + days * DAY) * 1000).toISOString().slice(0, 10);
  for (let i = 0; i < LARGE_ITEM_COUNT; i++) {
    const kind = KINDS[i % KINDS.length]!;
    const seed: SeedItem = {
      name: `${WORDS[i % WORDS.length]} ${kind.noun} ${i + 1}`,
      category: kind.category,
      props: kind.props(r, i),
      tags: tags.filter((_, t) => (i + t) % 7 === 0).slice(0, 3),
      location: locations[i % locations.length],
      owner: owners[i % owners.length]![0],
      ...(i % 5 === 0 ? { assignee: assignees[i % assignees.length]![0] } : {}),
      ...(i % 3 === 0 ? { condition: ["New", "Good", "Fair"][i % 3] } : {}),
      ...(i % 4 === 0
        ? { acquisition: { type: "Purchase", source: sources[i % sources.length]![0], date: day(-Math.floor(r() * 2000)), cost: (r() * 500).toFixed(2) } }
        : {}),
      // Warranties from two years ago to two years ahead of the service's clock.
      ...(i % 6 === 0 ? { warranties: [{ type: "Manufacturer", expires_on: day(Math.floor(r() * 1460) - 730), cost: (r() * 80).toFixed(2) }] } : {}),
      ...(i % 40 === 0 ? { loan: { borrower: ["Lucy", "Mark", "Nora"][i % 3]!, loaned_on: day(-(i % 90)) }, status: "Loaned" } : {}),
      ...(i % 9 === 0 ? { identifiers: [{ type: "Serial number", value: `SN-${100000 + i}` }] } : {}),
      added: i * 600,
    };
    const id = b.item(archive, seed);
    if (i % 3 === 0) b.store.items.update(id, { images: [image(IMAGE_COLOURS[i % IMAGE_COLOURS.length]!, i)] });
    // Loans that came back, on some of the items that are not out now.
    if (i % 40 === 20) {
      const borrower = b.store.references.find({ database_id: archive.id, kind: "borrowers", name: "Lucy" })!;
      b.store.loans.insert({ id: b.store.nextId(), item_id: id, borrower_id: borrower.id, loaned_on: day(-200), notes: null, returned_on: day(-150) });
    }
  }
}
