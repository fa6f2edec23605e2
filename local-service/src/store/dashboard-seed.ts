// "Ada's overview", built around the service's clock so that relative texts are fixed: loans from
// today back to more than a year, warranties that lapse today, tomorrow and yesterday, seven
// categories in use and tags with spread counts. The same clock (--now) gives the same data.
import type { DatabaseRecord, UserRecord } from "./records.ts";
import type { SeedBuilder, SeedItem } from "./seed-builder.ts";

const DAY = 86_400;

export function dashboardDatabase(b: SeedBuilder, owner: UserRecord, now: number): DatabaseRecord {
  const day = (days: number) => new Date((now + days * DAY) * 1000).toISOString().slice(0, 10);
  const db = b.database(owner, "Ada's overview", "OV-", 3);
  for (const name of ["Study", "Garage", "Loft"]) b.ref(db, "locations", name, { default: name === "Study" });
  b.ref(db, "owners", "Ada", { type: "self", default: true });
  b.ref(db, "owners", "Charles", { type: "partner" });
  b.ref(db, "assignees", "Workshop", { type: "room" });
  for (const name of ["Ben", "Cleo", "Dev", "Eli", "Fay", "Gus"]) b.ref(db, "borrowers", name);
  for (const name of ["garden", "vintage", "signed", "kids", "spare"]) b.tag(db, name);

  // Tag counts 8, 7, 5, 3, 1 over the first items.
  const tagsOf = (i: number) =>
    [["garden", 8], ["vintage", 7], ["signed", 5], ["kids", 3], ["spare", 1]].filter(([, n]) => i < (n as number)).map(([name]) => name as string);

  const items: SeedItem[] = [
    { name: "Orchard pruning saw", category: "tool", location: "Garage", loan: { borrower: "Ben", loaned_on: day(-500) } },
    { name: "Hedge trimmer", category: "tool", location: "Garage", loan: { borrower: "Cleo", loaned_on: day(-75) } },
    { name: "Dune", category: "book", location: "Study", loan: { borrower: "Dev", loaned_on: day(-40) } },
    { name: "Emma", category: "book", location: "Study", loan: { borrower: "Eli", loaned_on: day(-10) } },
    { name: "Persuasion", category: "book", location: "Study", loan: { borrower: "Fay", loaned_on: day(-1) } },
    { name: "Walden", category: "book", location: "Loft", loan: { borrower: "Gus", loaned_on: day(0) } },
    { name: "Ulysses", category: "book", location: "Loft", owner: "Charles" },
    { name: "Harbour crane", category: "lego_set", owner: "Charles" },
    { name: "Space shuttle", category: "lego_set" },
    { name: "Fire station", category: "lego_set" },
    { name: "Windmill", category: "lego_set" },
    { name: "Chess set", category: "board_game", location: "Loft" },
    { name: "Blue Train", category: "vinyl_record", location: "Study" },
    { name: "Writing desk", category: "furniture", location: "Study", assignee: "Workshop" },
    { name: "Old radio", sub_text: "Valve set, 1950s" },
    { name: "Stand mixer", category: "electronics", warranties: [{ type: "Manufacturer", expires_on: day(20) }] },
    { name: "Soundbar", category: "electronics", warranties: [{ type: "Manufacturer", expires_on: day(-12) }] },
    // The newest three, so that the warranty cards list them first.
    { name: "Dishwasher", category: "electronics", warranties: [{ type: "Manufacturer", expires_on: day(-1) }] },
    { name: "Laptop", category: "electronics", warranties: [{ type: "Extended", expires_on: day(1) }] },
    { name: "Television", category: "electronics", warranties: [{ type: "Manufacturer", expires_on: day(0) }] },
  ];
  // b.base is 400 days before now: item i is added (400 - (count - i)) days after it, the last one day ago.
  items.forEach((item, i) =>
    b.item(db, { owner: "Ada", ...item, ...(item.loan ? { status: "Loaned" } : {}), tags: tagsOf(i), added: (400 - (items.length - i)) * DAY }),
  );
  return db;
}
