import { describe, expect, it } from "vitest";
import { Disc, Disc3, Gamepad, Gamepad2, Package, Puzzle, Rocket } from "lucide-react";
import { fieldSuggestions } from "./category-field-input";
import { categoryIcon } from "./category-icon";
import { entityDisplayText, entityEntries } from "./entity-picker";
import { calendarDays, formatIsoDate, parseIsoDate } from "./iso-date";
import { suggestEntries } from "./suggest-input";
import { tagEntries } from "./tag-input";
import { normalizeTagName, validateTagName } from "./tag-names";

describe("tag names", () => {
  it.each([
    ["  two  spaces\tand a tab ", "two spaces and a tab"],
    ["garage", "garage"],
    ["\n\t", ""],
  ])("normalizes %j to %j", (text, expected) => expect(normalizeTagName(text)).toBe(expected));

  it.each<[string, string | null]>([
    ["a".repeat(50), null],
    ["a".repeat(51), "Tags must be 50 characters or fewer."],
    [`  ${"a".repeat(50)}  `, null],
    ["   ", "Enter a tag name."],
    ["---", "Use letters, numbers, spaces, hyphens or apostrophes."],
    ["' -", "Use letters, numbers, spaces, hyphens or apostrophes."],
    ["kid's room", null],
    ["top-shelf 2", null],
    ["café", "Use letters, numbers, spaces, hyphens or apostrophes."],
    ["a/b", "Use letters, numbers, spaces, hyphens or apostrophes."],
  ])("validates %j", (name, expected) => expect(validateTagName(name)).toBe(expected));
});

describe("strict dates", () => {
  it.each<[string, string | null]>([
    ["2024-02-29", "2024-02-29"],
    ["2023-02-29", null],
    ["2024-2-9", null],
    ["2024-02-09", "2024-02-09"],
    ["2024-13-01", null],
    ["2024-00-10", null],
    ["2024-04-31", null],
    [" 2024-02-09", null],
    ["2024-02-09T00:00", null],
    ["0042-03-01", "0042-03-01"],
    ["", null],
  ])("parses %j", (text, expected) => {
    const date = parseIsoDate(text);
    expect(date === null ? null : formatIsoDate(date)).toBe(expected);
  });

  it.each([
    ["a month starting on a Monday begins with its first day", "2024-04-01", "2024-04-01", "2024-05-12"],
    ["a month starting on a Thursday begins with the Monday before", "2024-02-01", "2024-01-29", "2024-03-10"],
    ["a month starting on a Sunday begins six days before", "2024-09-01", "2024-08-26", "2024-10-06"],
  ])("%s", (_name, month, first, last) => {
    const days = calendarDays(parseIsoDate(month)!);
    expect(days).toHaveLength(42);
    expect(formatIsoDate(days[0]!)).toBe(first);
    expect(formatIsoDate(days[41]!)).toBe(last);
    expect(days[0]!.getDay()).toBe(1);
  });
});

describe("category icons", () => {
  it.each([
    ["no category", null, Package],
    ["an icon override before the id", { id: "toy", icon: "toy" }, Puzzle],
    ["the id's own icon", { id: "toy" }, Rocket],
    ["a disc override", { id: "other", icon: "dvd" }, Disc],
    ["an unknown icon value falls to the id", { id: "vinyl_record", icon: "spaceship" }, Disc3],
    ["an id without entry and without icon", { id: "spaceship" }, Package],
    ["a name of Object's prototype", { id: "constructor", icon: "toString" }, Package],
    ["two different controllers", { id: "games_console" }, Gamepad],
    ["the game controller", { id: "game" }, Gamepad2],
  ])("%s", (_name, category, icon) => expect(categoryIcon(category)).toBe(icon));
});

describe("suggest input entries", () => {
  const ten = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa"];
  it.each<[string, string, string[], string | null]>([
    ["six while empty", "", ten.slice(0, 6), null],
    ["six for blanks", "   ", ten.slice(0, 6), null],
    ["every match, ignoring case", "TA", ["Beta", "Delta", "Zeta", "Eta", "Theta", "Iota"], "TA"],
    ["no offer for an exact option", " beta ", ["Beta"], null],
    ["the offer alone", "Omega", [], "Omega"],
  ])("%s", (_name, text, options, offer) => expect(suggestEntries(ten, text)).toEqual({ options, offer }));
});

describe("entity picker entries", () => {
  const options = [
    { id: 1, name: "Garage" },
    { id: 2, name: "Attic" },
    { id: 3, name: "Living room" },
  ];
  it.each([
    ["the displayed text filters nothing", "Garage", "Garage", { id: 1 }, [1, 2, 3], null],
    ["typed text filters", "ar", "Garage", { id: 1 }, [1], "ar"],
    ["no offer for an existing name, ignoring case", "attic", "", null, [2], null],
    ["no offer for the pending new name", "Shed", "Shed", { name: "Shed" }, [1, 2, 3], null],
    ["an offer of the trimmed text", "  Shed ", "", null, [], "Shed"],
  ] as const)("%s", (_name, text, displayed, value, ids, offer) => {
    const entries = entityEntries(options, text, displayed, value);
    expect(entries.options.map((option) => option.id)).toEqual(ids);
    expect(entries.offer).toBe(offer);
  });

  it.each([
    [{ id: 2 }, "Attic"],
    [{ id: 9 }, ""],
    [{ name: "Shed" }, "Shed"],
    [null, ""],
  ] as const)("shows %j as %j", (value, text) => expect(entityDisplayText(value, options)).toBe(text));
});

describe("tag input entries", () => {
  const tags = Array.from({ length: 12 }, (_, index) => ({ id: index + 1, name: `box ${index + 1}` })).concat([
    { id: 20, name: "garage" },
  ]);
  it.each([
    ["at most eight options", "", [], true, 8, null, null],
    ["an existing tag is not offered anew", "Garage", [], true, 1, null, null],
    ["a chosen tag is neither shown nor offered", "garage", ["GARAGE"], true, 0, null, null],
    ["a new valid name is offered, normalised", "  new   tag ", [], true, 0, "new tag", null],
    ["an invalid name shows its rule", "---", [], true, 0, null, "Use letters, numbers, spaces, hyphens or apostrophes."],
    ["no offer and no rule without creation", "---", [], false, 0, null, null],
  ] as const)("%s", (_name, text, selected, allowCreate, count, creatable, problem) => {
    const entries = tagEntries(tags, [...selected], text, allowCreate);
    expect(entries.options).toHaveLength(count);
    expect(entries.creatable).toBe(creatable);
    expect(entries.problem).toBe(problem);
  });
});

describe("category field suggestions", () => {
  it.each([
    [["Hardcover", "Paperback"], ["Paperback", " ", "Ebook", "Ebook "], ["Hardcover", "Paperback", "Ebook"]],
    [[], ["", "  "], []],
    [undefined, ["A", "A"], ["A"]],
  ])("options %j and suggestions %j give %j", (options, suggested, expected) =>
    expect(fieldSuggestions({ ...(options ? { options } : {}) }, suggested)).toEqual(expected),
  );
});
