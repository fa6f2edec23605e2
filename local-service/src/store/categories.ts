// The item categories of the service, the same for every database.
import type { CategoryField, CategoryRecord } from "./records.ts";
import type { Store } from "./store.ts";

const text = (name: string, label: string, extra: Partial<CategoryField> = {}): CategoryField => ({
  name,
  label,
  type: "string",
  selectable: false,
  options: [],
  ...extra,
});
const choice = (name: string, label: string, options: string[]): CategoryField => text(name, label, { selectable: true, options });
const number = (name: string, label: string, unit?: string): CategoryField => text(name, label, { type: "number", ...(unit ? { unit } : {}) });
const date = (name: string, label: string): CategoryField => text(name, label, { type: "date" });
const flag = (name: string, label: string): CategoryField => text(name, label, { type: "boolean" });

export const CATEGORIES: readonly CategoryRecord[] = [
  {
    id: "book",
    name: "Book",
    fields: [
      text("author", "Author", { selectable: true }),
      text("publisher", "Publisher", { selectable: true }),
      date("published_on", "Published"),
      number("pages", "Pages"),
      choice("format", "Format", ["Hardcover", "Paperback", "E-book", "Audiobook"]),
      text("language", "Language", { selectable: true }),
      text("isbn", "ISBN"),
    ],
    warranty_applicable: false,
    name_template: null,
    name_label: "Title",
  },
  {
    id: "lego_set",
    name: "Construction set",
    icon: "blocks",
    fields: [
      text("set_number", "Set number"),
      choice("theme", "Theme", ["City", "Technic", "Creator", "Architecture", "Ideas", "Space", "Castle"]),
      number("pieces", "Pieces"),
      number("minifigures", "Minifigures"),
      number("year", "Year"),
      flag("complete", "Complete"),
      flag("boxed", "Original box"),
    ],
    warranty_applicable: false,
    name_template: null,
    name_label: "Set name",
  },
  {
    id: "electronics",
    name: "Electronics",
    fields: [
      text("brand", "Brand", { selectable: true }),
      text("model", "Model"),
      number("power", "Power", "W"),
      date("purchased_on", "Purchased"),
    ],
    warranty_applicable: true,
    name_template: "{{ brand }} {{ model }}",
    name_label: "Name",
  },
  {
    id: "tool",
    name: "Tool",
    fields: [
      text("brand", "Brand", { selectable: true }),
      text("model", "Model"),
      choice("power_source", "Power source", ["Manual", "Corded", "Battery", "Pneumatic"]),
      number("voltage", "Voltage", "V"),
    ],
    warranty_applicable: true,
    name_template: null,
    name_label: "Name",
  },
  {
    id: "board_game",
    name: "Board game",
    icon: "dice",
    fields: [
      text("publisher", "Publisher", { selectable: true }),
      text("players", "Players"),
      number("play_time", "Play time", "min"),
      number("min_age", "Minimum age"),
      flag("complete", "Complete"),
    ],
    warranty_applicable: false,
    name_template: null,
    name_label: "Title",
  },
  {
    id: "vinyl_record",
    name: "Vinyl record",
    icon: "disc",
    fields: [
      text("artist", "Artist", { selectable: true }),
      text("label", "Label", { selectable: true }),
      number("year", "Year"),
      choice("speed", "Speed", ["33 1/3 rpm", "45 rpm", "78 rpm"]),
    ],
    warranty_applicable: false,
    name_template: null,
    name_label: "Title",
  },
  {
    id: "furniture",
    name: "Furniture",
    fields: [text("material", "Material", { selectable: true }), text("dimensions", "Dimensions"), text("maker", "Maker", { selectable: true })],
    warranty_applicable: true,
    name_template: null,
    name_label: "Name",
  },
];

/** Writes the categories into a new store, in this order. */
export function installCategories(store: Store): void {
  CATEGORIES.forEach((category, position) => store.categories.insert({ ...category, position }));
}

/** The wire form: members without a value are left out. */
export function categoryView(category: CategoryRecord): CategoryRecord {
  const { id, name, icon, fields, warranty_applicable, name_template, name_label } = category;
  return { id, name, ...(icon ? { icon } : {}), fields, warranty_applicable, name_template, name_label };
}

export function allCategories(store: Store): CategoryRecord[] {
  return store.categories.all({}, "position").map(categoryView);
}
