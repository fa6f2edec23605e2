import { describe, expect, it } from "vitest";
import {
  acquisitionTypesConfig,
  borrowersConfig,
  conditionsConfig,
  identifierTypesConfig,
  locationsConfig,
  statusesConfig,
  warrantyTypesConfig,
  type LookupConfig,
} from "./lookup-configs";

type AnyConfig = LookupConfig<never>;
const configs = {
  locations: locationsConfig,
  conditions: conditionsConfig,
  statuses: statusesConfig,
  borrowers: borrowersConfig,
  acquisitionTypes: acquisitionTypesConfig,
  warrantyTypes: warrantyTypesConfig,
  identifierTypes: identifierTypesConfig,
} as unknown as Record<string, AnyConfig>;

describe("the seven reference-list configurations", () => {
  it.each([
    ["locations", "locations", "Locations", "location", "Living room", true],
    ["conditions", "conditions", "Conditions", "condition", "Very good", true],
    ["statuses", "statuses", "Statuses", "status", "Active", true],
    ["borrowers", "borrowers", "Borrowers", "borrower", "Jamie", false],
    ["acquisitionTypes", "acquisition-types", "Acquisition Types", "acquisition type", "Gift", false],
    ["warrantyTypes", "warranty-types", "Warranty Types", "warranty type", "Manufacturer", false],
    ["identifierTypes", "identifier-types", "Identifier Types", "identifier type", "Serial number", false],
  ])("%s: key %j, title %j, noun %j, placeholder %j, default buttons %s", (page, key, title, noun, placeholder, defaults) => {
    const config = configs[page]!;
    expect([config.queryKey, config.title, config.noun, config.placeholder]).toEqual([key, title, noun, placeholder]);
    expect(config.api.makeDefault !== undefined && config.api.clearDefault !== undefined).toBe(defaults);
  });

  it.each([
    [
      "locations",
      "Where your stuff lives - rooms, buildings, vehicles, anywhere you'd point at and say \"it's over there\".",
      "Where will items in this location live?",
      "No locations yet. Add the first place you want to track.",
    ],
    [
      "conditions",
      "The condition labels you use when cataloging items, from mint to heavily used.",
      "What condition label should be available for this database?",
      "No conditions yet. Add the first label you want to track.",
    ],
    [
      "statuses",
      "The lifecycle states you use for items, like active, stored, or broken.",
      "What status should be available for items?",
      "No statuses yet. Add the first status you want to track.",
    ],
    [
      "borrowers",
      "People and organizations that can borrow items from this database.",
      "Who should be available when lending an item out?",
      "No borrowers yet. Add the first person or organization you lend items to.",
    ],
    [
      "acquisitionTypes",
      "The ways items enter your collection, such as purchases, gifts, or trades.",
      "What kind of acquisition should be available for items?",
      "No acquisition types yet. Add the first way items enter your collection.",
    ],
    [
      "warrantyTypes",
      "The warranty coverage labels you use for asset tracking.",
      "What warranty type should be available for items?",
      "No warranty types yet. Add the first type of coverage you track.",
    ],
    [
      "identifierTypes",
      "The identifier labels you attach to items, like ISBN, serial number, or barcode.",
      "What identifier label should be available for items?",
      "No identifier types yet. Add the first identifier label you want to track.",
    ],
  ])("%s texts", (page, description, createDescription, emptyMessage) => {
    const config = configs[page]!;
    expect([config.description, config.createDescription, config.emptyMessage]).toEqual([
      description,
      createDescription,
      emptyMessage,
    ]);
  });
});

const record = (n: number) => ({
  id: 1,
  name: "x",
  items_count: n,
  acquisitions_count: n,
  warranties_count: n,
  identifiers_count: n,
});

describe("row and delete texts by count", () => {
  const CANNOT = "This can't be undone.";
  it.each([
    ["locations", 1, "1 item", "1 item is currently assigned to this location. They'll keep existing but will lose their location. This can't be undone."],
    ["locations", 3, "3 items", "3 items are currently assigned to this location. They'll keep existing but will lose their location. This can't be undone."],
    ["locations", 0, "0 items", CANNOT],
    ["conditions", 1, "1 item", "1 item is currently assigned to this condition. They'll keep existing but will lose their condition. This can't be undone."],
    ["conditions", 2, "2 items", "2 items are currently assigned to this condition. They'll keep existing but will lose their condition. This can't be undone."],
    ["statuses", 1, "1 item", "1 item uses this status. Deleting it leaves those items without a status."],
    ["statuses", 4, "4 items", "4 items use this status. Deleting it leaves those items without a status."],
    ["statuses", 0, "0 items", CANNOT],
    ["acquisitionTypes", 1, "1 acquisition", "1 acquisition is currently assigned to this type. They'll keep existing but will lose their acquisition type. This can't be undone."],
    ["acquisitionTypes", 2, "2 acquisitions", "2 acquisitions are currently assigned to this type. They'll keep existing but will lose their acquisition type. This can't be undone."],
    ["warrantyTypes", 1, "1 warranty", "1 warranty uses this type. Remove those warranty records before deleting it."],
    ["warrantyTypes", 5, "5 warranties", "5 warranties use this type. Remove those warranty records before deleting it."],
    ["warrantyTypes", 0, "0 warranties", CANNOT],
    ["identifierTypes", 1, "1 identifier", "1 identifier is currently assigned to this type. Deleting the type also deletes those identifiers. This can't be undone."],
    ["identifierTypes", 2, "2 identifiers", "2 identifiers are currently assigned to this type. Deleting the type also deletes those identifiers. This can't be undone."],
  ])("%s with %i: row %j", (page, n, row, deleteText) => {
    const config = configs[page]!;
    expect(config.rowMeta?.(record(n) as never)).toBe(row);
    expect(config.deleteDescription?.(record(n) as never)).toBe(deleteText);
  });

  it("borrowers have neither row nor delete texts", () => {
    expect(borrowersConfig.rowMeta).toBeUndefined();
    expect(borrowersConfig.deleteDescription).toBeUndefined();
  });
});
