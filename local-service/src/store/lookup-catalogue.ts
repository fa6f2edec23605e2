// The offline catalogue that lookups search: a few books by ISBN and construction sets by set
// number. Nothing is fetched from anywhere; each match's cover is drawn here as a small PNG.
import { encodePng } from "../../../test-support/png.mjs";

export interface CatalogueEntry {
  category: "book" | "lego_set";
  /** The code as the web UI sends it: an ISBN without hyphens, or a set number with its suffix. */
  term: string;
  name: string;
  provider: string;
  properties: Record<string, string>;
  identifiers: { type_name: string; value: string }[];
  /** The cover's colour, RGB. */
  colour: [number, number, number];
}

const book = (isbn: string, name: string, properties: Record<string, string>, colour: [number, number, number]): CatalogueEntry => ({
  category: "book",
  term: isbn,
  name,
  provider: "open_library",
  properties,
  identifiers: [{ type_name: "ISBN", value: isbn }],
  colour,
});

const set = (number: string, name: string, properties: Record<string, string>, colour: [number, number, number]): CatalogueEntry => ({
  category: "lego_set",
  term: number,
  name,
  provider: "brick_catalogue",
  properties: { set_number: number, ...properties },
  identifiers: [{ type_name: "Set number", value: number }],
  colour,
});

export const LOOKUP_CATALOGUE: readonly CatalogueEntry[] = [
  book("9780306406157", "Signals and Noise", { author: "Mara Quill", publisher: "Plenum Harbour", pages: "352", published_on: "1993-04-01", format: "Hardcover" }, [37, 99, 235]),
  book("0306406152", "Signals and Noise", { author: "Mara Quill", publisher: "Plenum Harbour", pages: "352", format: "Hardcover" }, [37, 99, 235]),
  book("9780441172719", "Dune", { author: "Frank Herbert", publisher: "Ace", pages: "617", format: "Paperback", language: "English" }, [217, 119, 6]),
  book("9780441478125", "The Left Hand of Darkness", { author: "Ursula K. Le Guin", publisher: "Ace", pages: "304", format: "Paperback" }, [5, 150, 105]),
  book("9781635575637", "Piranesi", { author: "Susanna Clarke", publisher: "Bloomsbury", pages: "272", format: "Hardcover" }, [14, 116, 144]),
  book("9780141439518", "Pride and Prejudice", { author: "Jane Austen", publisher: "Penguin Classics", pages: "480", format: "Paperback" }, [190, 24, 93]),
  book("9780261103573", "The Fellowship of the Ring", { author: "J. R. R. Tolkien", publisher: "HarperCollins", pages: "448", format: "Paperback" }, [120, 53, 15]),
  book("9780316769488", "The Catcher in the Rye", { author: "J. D. Salinger", publisher: "Little, Brown", pages: "277", format: "Paperback" }, [220, 38, 38]),
  set("75192-1", "Millennium Falcon", { theme: "Space", pieces: "7541", minifigures: "8", year: "2017" }, [107, 114, 128]),
  set("10497-1", "Galaxy Explorer", { theme: "Space", pieces: "1254", minifigures: "4", year: "2022" }, [29, 78, 216]),
  set("21335-1", "Motorised Lighthouse", { theme: "Ideas", pieces: "2065", minifigures: "2", year: "2022" }, [234, 88, 12]),
  set("42115-1", "Italian Supercar", { theme: "Technic", pieces: "3696", year: "2020" }, [132, 204, 22]),
];

export function findInCatalogue(category: string, term: string): CatalogueEntry | undefined {
  const wanted = term.replace(/[\s-]/g, "").toUpperCase();
  return LOOKUP_CATALOGUE.find((entry) => entry.category === category && (entry.term === term || (category === "book" && entry.term === wanted)));
}

/** A plain cover: the colour with a lighter band, 80 × 120 pixels. */
export function coverPng(colour: [number, number, number]): Buffer {
  const light = colour.map((value) => Math.round(value + (255 - value) * 0.55)) as [number, number, number];
  return encodePng(80, 120, (_x, y) => (y > 70 && y < 86 ? light : colour));
}
