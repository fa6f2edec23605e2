// The data a new data folder starts with: `test`, small and the same on every run, `large`, the test
// seed and one database of thousands of generated items, `dashboard`, the test seed and one database
// dated around the service's clock, and `demo`, a household catalogue to show the app with.
import { dashboardDatabase } from "./dashboard-seed.ts";
import { largeDatabase } from "./large-seed.ts";
import { attachSeedFiles, seededItemId, type SeedFiles } from "./seed-files.ts";
import { SeedBuilder, type SeedItem } from "./seed-builder.ts";
import type { Store } from "./store.ts";

export const SEED_NAMES = ["demo", "test", "large", "dashboard"] as const;
export type SeedName = (typeof SEED_NAMES)[number];

/** The base time of the test seed: every timestamp in it is fixed. */
export const TEST_SEED_TIME = 1_700_000_000;

/** Writes the seed into an empty store. */
export function seedStore(store: Store, name: SeedName, now: number): void {
  if (name === "test") testSeed(store);
  else if (name === "large") largeDatabase(testSeed(store), store.users.find({ email: "ada@example.test" })!, now);
  else if (name === "dashboard") {
    testSeed(store);
    dashboardDatabase(new SeedBuilder(store, now - 400 * DAY), store.users.find({ email: "ada@example.test" })!, now);
  }
  else demoSeed(store, now);
}

/**
 * Users: Ada (ada@example.test) owns "Ada's home", where Ben is an editor; Ben (ben@example.test)
 * owns "Ben's workshop"; Cleo (cleo@example.test) has no database.
 */
function testSeed(store: Store): SeedBuilder {
  const b = new SeedBuilder(store, TEST_SEED_TIME);
  const ada = b.user("Ada Lovelace", "ada@example.test");
  const ben = b.user("Ben Okafor", "ben@example.test");
  b.user("Cleo Diaz", "cleo@example.test");
  b.identity(ada, "google", "ada@example.test");

  const home = b.database(ada, "Ada's home", "HOME-", 4);
  b.member(home, ben, "editor");
  b.ref(home, "locations", "Living room", { default: true });
  b.ref(home, "locations", "Attic");
  b.ref(home, "owners", "Ada", { type: "self", default: true });
  b.ref(home, "assignees", "Kitchen", { type: "room" });
  b.ref(home, "sources", "Corner Books", { type: "retail_store" });
  b.ref(home, "borrowers", "Ben");
  b.tag(home, "favourite", "#d97706");
  b.item(home, {
    name: "The Left Hand of Darkness",
    category: "book",
    props: { author: "Ursula K. Le Guin", format: "Paperback" },
    tags: ["favourite"],
    location: "Living room",
    owner: "Ada",
    condition: "Good",
    acquisition: { type: "Purchase", source: "Corner Books", date: "2023-05-02", cost: "9.99" },
    identifiers: [{ type: "ISBN", value: "9780441478125" }],
  });
  b.item(home, {
    name: "Lighthouse",
    category: "lego_set",
    props: { set_number: "21335", pieces: "2065" },
    location: "Attic",
    status: "Loaned",
    loan: { borrower: "Ben", loaned_on: "2023-11-01" },
  });
  b.item(home, {
    name: "Espresso machine",
    category: "electronics",
    assignee: "Kitchen",
    warranties: [{ type: "Manufacturer", expires_on: "2030-01-31" }],
  });

  const workshop = b.database(ben, "Ben's workshop", "WS-", 3);
  b.item(workshop, { name: "Cordless drill", category: "tool" });

  return b;
}

const DAY = 86_400;

/** The calendar date `days` away from `now` (Unix seconds). */
function day(now: number, days: number): string {
  return new Date((now + days * DAY) * 1000).toISOString().slice(0, 10);
}

/**
 * Users: Robin (robin@example.com) owns "Home" and "Collections"; Sam (sam@example.com) owns
 * "Workshop" and edits "Home"; Alex (alex@example.com) has no database yet.
 */
function demoSeed(store: Store, now: number): void {
  const b = new SeedBuilder(store, now - 400 * DAY);
  const robin = b.user("Robin Vale", "robin@example.com");
  const sam = b.user("Sam Vale", "sam@example.com");
  b.user("Alex Kim", "alex@example.com");
  b.identity(robin, "google", "robin.vale@example.com");
  b.identity(robin, "apple", null);

  // Home: the household's things.
  const home = b.database(robin, "Home", "HM-", 4);
  b.member(home, sam, "editor");
  for (const name of ["Living room", "Kitchen", "Study", "Bedroom", "Garage", "Attic"]) b.ref(home, "locations", name, { default: name === "Living room" });
  b.ref(home, "owners", "Robin", { type: "self", default: true });
  b.ref(home, "owners", "Sam", { type: "partner" });
  b.ref(home, "owners", "Robin & Sam", { type: "joint_ownership" });
  b.ref(home, "assignees", "Sam", { type: "person" });
  b.ref(home, "assignees", "Kitchen", { type: "room" });
  b.ref(home, "assignees", "Guest room", { type: "room" });
  b.ref(home, "sources", "Harbour Books", { type: "retail_store" });
  b.ref(home, "sources", "Northwind Electronics", { type: "ecommerce_store" });
  b.ref(home, "sources", "Grandma Rose", { type: "family" });
  b.ref(home, "sources", "Flea market", {});
  b.ref(home, "borrowers", "Jordan");
  b.ref(home, "borrowers", "Priya");
  for (const [name, color] of [["favourite", "#d97706"], ["signed", "#7c3aed"], ["to read", "#2563eb"], ["fragile", "#dc2626"]] as const) b.tag(home, name, color);

  const homeItems: SeedItem[] = [
    { name: "The Left Hand of Darkness", category: "book", props: { author: "Ursula K. Le Guin", publisher: "Ace", format: "Paperback", pages: "304", language: "English" }, tags: ["favourite"], location: "Study", owner: "Robin", condition: "Good", acquisition: { type: "Purchase", source: "Harbour Books", date: day(now, -380), cost: "9.99" }, identifiers: [{ type: "ISBN", value: "9780441478125" }] },
    { name: "A Wizard of Earthsea", category: "book", props: { author: "Ursula K. Le Guin", format: "Hardcover", published_on: "1968-11-01" }, tags: ["signed", "favourite"], location: "Study", owner: "Robin", condition: "Fair", acquisition: { type: "Gift", source: "Grandma Rose" }, notes: "Signed on the title page.\nKeep out of direct sunlight." },
    { name: "The Dispossessed", category: "book", props: { author: "Ursula K. Le Guin", format: "Paperback" }, tags: ["to read"], location: "Bedroom", owner: "Sam", loan: { borrower: "Priya", loaned_on: day(now, -12) }, status: "Loaned" },
    { name: "Piranesi", category: "book", props: { author: "Susanna Clarke", format: "Hardcover", pages: "272" }, location: "Living room", owner: "Sam", condition: "Like new", identifiers: [{ type: "ISBN", value: "9781635575637" }] },
    { name: "Middlemarch", category: "book", props: { author: "George Eliot", format: "Paperback", pages: "880" }, tags: ["to read"], location: "Bedroom", owner: "Robin" },
    { name: "The Joy of Cooking", category: "book", props: { author: "Irma S. Rombauer", format: "Hardcover" }, location: "Kitchen", owner: "Robin & Sam", assignee: "Kitchen", condition: "Fair" },
    { name: "Espresso machine", category: "electronics", props: { brand: "Brera", model: "Duo 2", power: "1450" }, location: "Kitchen", assignee: "Kitchen", owner: "Robin & Sam", condition: "Good", acquisition: { type: "Purchase", source: "Northwind Electronics", date: day(now, -300), cost: "489.00", reference: "NW-58213" }, warranties: [{ type: "Manufacturer", expires_on: day(now, 20) }], identifiers: [{ type: "Serial number", value: "BR2-448120-K" }] },
    { name: "Noise-cancelling headphones", category: "electronics", props: { brand: "Aurel", model: "QC 45" }, location: "Study", owner: "Sam", assignee: "Sam", acquisition: { type: "Purchase", source: "Northwind Electronics", date: day(now, -200), cost: "279.00" }, warranties: [{ type: "Manufacturer", expires_on: day(now, 165) }] },
    { name: "Robot vacuum", category: "electronics", props: { brand: "Tidy", model: "S7" }, location: "Living room", owner: "Robin & Sam", warranties: [{ type: "Manufacturer", expires_on: day(now, -10) }], identifiers: [{ type: "Serial number", value: "TDY-S7-00931" }] },
    { name: "Turntable", category: "electronics", props: { brand: "Reed", model: "RP-2" }, location: "Living room", owner: "Robin", warranties: [{ type: "Manufacturer", expires_on: day(now, -400) }] },
    { name: "Oak dining table", category: "furniture", props: { material: "Oak", dimensions: "180 x 90 cm", maker: "Hollis & Co." }, location: "Kitchen", owner: "Robin & Sam", condition: "Good", acquisition: { type: "Inheritance", source: "Grandma Rose" } },
    { name: "Reading armchair", category: "furniture", props: { material: "Leather" }, location: "Study", owner: "Robin", condition: "Fair", tags: ["favourite"], acquisition: { type: "Purchase", source: "Flea market", cost: "60.00" } },
    { name: "Hand-painted vase", sub_text: "Blue glaze, about 1960", location: "Living room", owner: "Robin", tags: ["fragile"], condition: "Like new", acquisition: { type: "Gift", source: "Grandma Rose" } },
    { name: "Camping tent", sub_text: "Four-person, with footprint", location: "Garage", owner: "Sam", loan: { borrower: "Jordan", loaned_on: day(now, -30), notes: "For the summer trip." }, status: "Loaned" },
  ];
  homeItems.forEach((item, i) => b.item(home, { ...item, added: (i + 1) * 25 * DAY }));

  // Collections: construction sets, board games and records.
  const collections = b.database(robin, "Collections", "COL-", 3);
  for (const name of ["Display shelf", "Storage boxes", "Games cupboard", "Record shelf"]) b.ref(collections, "locations", name, { default: name === "Display shelf" });
  b.ref(collections, "owners", "Robin", { type: "self", default: true });
  b.ref(collections, "sources", "Brick & Mortar Toys", { type: "retail_store" });
  b.ref(collections, "sources", "Second Spin Records", { type: "retail_store" });
  b.ref(collections, "sources", "Auction site", { type: "ecommerce_store" });
  b.ref(collections, "borrowers", "Jordan");
  for (const [name, color] of [["built", "#059669"], ["sealed", "#2563eb"], ["rare", "#7c3aed"]] as const) b.tag(collections, name, color);

  const sets: [string, string, string, string, string, string[]][] = [
    ["21335", "Motorised Lighthouse", "Ideas", "2065", "2022", ["built"]],
    ["10497", "Galaxy Explorer", "Space", "1254", "2022", ["built", "rare"]],
    ["42115", "Italian Supercar", "Technic", "3696", "2020", ["sealed"]],
    ["21318", "Tree House", "Ideas", "3036", "2019", ["built"]],
    ["10305", "Lion Knights' Castle", "Castle", "4514", "2022", ["built", "rare"]],
    ["21058", "Great Pyramid of Giza", "Architecture", "1476", "2022", ["sealed"]],
    ["60337", "Express Passenger Train", "City", "764", "2022", []],
    ["31120", "Medieval Castle", "Creator", "1426", "2021", ["built"]],
  ];
  sets.forEach(([number, name, theme, pieces, year, tags], i) =>
    b.item(collections, {
      name,
      category: "lego_set",
      props: { set_number: number, theme, pieces, year, complete: "true", boxed: tags.includes("sealed") ? "true" : "false" },
      tags,
      location: tags.includes("built") ? "Display shelf" : "Storage boxes",
      owner: "Robin",
      condition: tags.includes("sealed") ? "New" : "Good",
      acquisition: { type: i % 3 === 2 ? "Gift" : "Purchase", source: i % 2 ? "Auction site" : "Brick & Mortar Toys", date: day(now, -350 + i * 30) },
      added: (i + 1) * 30 * DAY,
    }),
  );
  const games: SeedItem[] = [
    { name: "Carcassonne", props: { publisher: "Hans im Glück", players: "2-5", play_time: "35", min_age: "7", complete: "true" } },
    { name: "Wingspan", props: { publisher: "Stonemaier Games", players: "1-5", play_time: "70", min_age: "10", complete: "true" }, tags: ["rare"] },
    { name: "Ticket to Ride", props: { publisher: "Days of Wonder", players: "2-5", play_time: "60", complete: "false" }, notes: "Two blue trains missing.", loan: { borrower: "Jordan", loaned_on: day(now, -5) }, status: "Loaned" },
    { name: "Azul", props: { publisher: "Plan B Games", players: "2-4", play_time: "40", complete: "true" } },
  ];
  games.forEach((game, i) => b.item(collections, { ...game, category: "board_game", location: "Games cupboard", owner: "Robin", added: (i + 3) * 41 * DAY }));
  const records: SeedItem[] = [
    { name: "Kind of Blue", props: { artist: "Miles Davis", label: "Columbia", year: "1959", speed: "33 1/3 rpm" }, tags: ["rare"] },
    { name: "Blue", props: { artist: "Joni Mitchell", label: "Reprise", year: "1971", speed: "33 1/3 rpm" } },
    { name: "Rumours", props: { artist: "Fleetwood Mac", label: "Warner Bros.", year: "1977", speed: "33 1/3 rpm" } },
    { name: "Songs in the Key of Life", props: { artist: "Stevie Wonder", label: "Tamla", year: "1976", speed: "33 1/3 rpm" }, condition: "Fair" },
  ];
  records.forEach((record, i) =>
    b.item(collections, { ...record, category: "vinyl_record", location: "Record shelf", owner: "Robin", acquisition: { type: "Purchase", source: "Second Spin Records" }, added: (i + 2) * 57 * DAY }),
  );

  // Workshop: Sam's tools.
  const workshop = b.database(sam, "Workshop", "WS-", 3);
  for (const name of ["Workbench", "Tool wall", "Shed"]) b.ref(workshop, "locations", name, { default: name === "Workbench" });
  b.ref(workshop, "owners", "Sam", { type: "self", default: true });
  b.ref(workshop, "sources", "Hardware Depot", { type: "retail_store" });
  b.ref(workshop, "borrowers", "Neighbour Luis");
  b.tag(workshop, "battery", "#059669");
  const tools: SeedItem[] = [
    { name: "Cordless drill", props: { brand: "Strand", model: "DX18", power_source: "Battery", voltage: "18" }, tags: ["battery"], warranties: [{ type: "Manufacturer", expires_on: day(now, 420) }], identifiers: [{ type: "Serial number", value: "DX18-77120" }] },
    { name: "Impact driver", props: { brand: "Strand", model: "ID18", power_source: "Battery", voltage: "18" }, tags: ["battery"], warranties: [{ type: "Extended", expires_on: day(now, 45) }] },
    { name: "Mitre saw", props: { brand: "Kestrel", model: "MS254", power_source: "Corded" }, location: "Shed", warranties: [{ type: "Manufacturer", expires_on: day(now, -25) }] },
    { name: "Random orbital sander", props: { brand: "Kestrel", power_source: "Corded" }, loan: { borrower: "Neighbour Luis", loaned_on: day(now, -3) }, status: "Loaned" },
    { name: "Chisel set", sub_text: "Six bevel-edge chisels", props: { power_source: "Manual" }, location: "Tool wall" },
    { name: "Japanese pull saw", props: { power_source: "Manual" }, location: "Tool wall" },
    { name: "Shop vacuum", props: { brand: "Tidy", power_source: "Corded" }, location: "Shed", condition: "Fair" },
    { name: "Laser level", props: { brand: "Strand", power_source: "Battery" }, tags: ["battery"] },
  ];
  tools.forEach((tool, i) =>
    b.item(workshop, { location: "Workbench", owner: "Sam", acquisition: { type: "Purchase", source: "Hardware Depot", date: day(now, -390 + i * 40) }, ...tool, category: "tool", added: (i + 1) * 33 * DAY }),
  );

  const files = (database: string, item: string, attached: SeedFiles) => attachSeedFiles(store, seededItemId(store, database, item), attached, now);
  files("Home", "Espresso machine", {
    images: [{ filename: "espresso-front.png", from: [60, 40, 30], to: [200, 160, 120] }, { filename: "espresso-side.png", from: [90, 90, 95], to: [210, 210, 215] }],
    documents: [{ filename: "espresso-manual.pdf", title: "Brera Duo 2 manual" }, { filename: "espresso-receipt.pdf", title: "Northwind receipt NW-58213" }],
  });
  files("Home", "Hand-painted vase", { images: [{ filename: "vase.png", from: [30, 60, 140], to: [180, 210, 240] }] });
  files("Home", "Oak dining table", { images: [{ filename: "table.png", from: [120, 80, 40], to: [220, 180, 120] }] });
  files("Home", "Noise-cancelling headphones", { documents: [{ filename: "headphones-warranty.pdf", title: "Aurel QC 45 warranty card" }] });
  files("Workshop", "Cordless drill", {
    images: [{ filename: "drill.png", from: [20, 110, 90], to: [240, 200, 60] }],
    documents: [{ filename: "drill-manual.pdf", title: "Strand DX18 manual" }],
  });
}
