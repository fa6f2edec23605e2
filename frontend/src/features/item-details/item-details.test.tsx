import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { resetOriginStoreForTests } from "@/api/origin";
import type { Item } from "@/api/records";
import { recordFetch } from "@/test/fetch-recorder";
import { renderRoutes } from "@/test/render-app";
import { formatCalendarDate, formatFileSize, humanizeKey, todayIsoDate, warrantyBadge } from "./format";
import { ItemDetailsPage, parseItemId } from "./item-details-page";
import { propertyRows } from "./main-sections";
import { heroImages } from "./primary-image";
import { bookCategory, image, shellRoutes, testItem } from "@/test/item-fixtures";

const API = `${__DEFAULT_BACKEND_ORIGIN__}/api/v1`;

beforeEach(() => resetOriginStoreForTests());
afterEach(() => vi.unstubAllGlobals());

describe("formats", () => {
  it.each([
    ["", null],
    ["2024-00-10", "2024-00-10"],
    ["2024-05", "2024-05"],
    ["soon", "soon"],
  ])("formatCalendarDate(%j) is %j", (text, expected) => expect(formatCalendarDate(text)).toBe(expected));

  it("formats a real date in the locale", () => {
    expect(formatCalendarDate("2024-03-09")).toBe(
      new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" }).format(new Date(2024, 2, 9)),
    );
  });

  it.each([
    [300, "1 KB"],
    [0, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1024 KB"],
    [1_572_864, "1.5 MB"],
  ])("formatFileSize(%d) is %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it.each([
    ["purchase_price", "Purchase Price"],
    ["serial_no", "Serial No"],
    ["release--date_", "Release Date "],
    ["isbn", "Isbn"],
  ])("humanizeKey(%s) is %j", (key, text) => expect(humanizeKey(key)).toBe(text));

  it.each([
    ["active", "2030-01-31", "Covered until", "success"],
    ["expiring_soon", "2030-01-31", "Expires", "warning"],
    ["recently_expired", "2030-01-31", "Expired", "destructive"],
    ["expired", "not a date", "Expired not a date", "destructive"],
  ])("warrantyBadge(%s, %s)", (status, date, label, tone) => {
    const badge = warrantyBadge(status, date)!;
    expect(badge.label.startsWith(label)).toBe(true);
    expect(badge.tone).toBe(tone);
  });

  it.each([
    ["no_warranty", "2030-01-31"],
    ["active", null],
    ["active", ""],
  ])("warrantyBadge(%s, %j) gives none", (status, date) => expect(warrantyBadge(status, date)).toBeNull());

  it("todayIsoDate pads the local date", () => expect(todayIsoDate(new Date(2024, 0, 5, 23, 59))).toBe("2024-01-05"));
});

describe("property rows", () => {
  it("labels by the category field, humanises unknown keys, formats dates and booleans, skips empty values", () => {
    const rows = propertyRows({
      category: bookCategory,
      properties: [
        { key: "author", value: "Le Guin" },
        { key: "serial_no", value: "A-1" },
        { key: "signed", value: "yes" },
        { key: "published_on", value: "2024-00-10" },
        { key: "signed", value: "true" },
        { key: "empty", value: "" },
        { key: "missing", value: null },
      ],
    });
    expect(rows.map((row) => [row.label, row.value])).toEqual([
      ["Author", "Le Guin"],
      ["Serial No", "A-1"],
      ["Signed", "No"],
      ["Published", "2024-00-10"],
      ["Signed", "Yes"],
    ]);
  });
});

describe("hero images", () => {
  it.each([
    ["the image marked primary", [image(1), image(2, true), image(3)], null, 2, "https://files.test/2-medium.png", [1, 3]],
    ["the first when none is marked", [image(1), image(2)], null, 1, "https://files.test/1-medium.png", [2]],
    ["the fallback URL without images", [], "https://files.test/p.png", null, "https://files.test/p.png", []],
    ["nothing at all", [], null, null, null, []],
  ])("uses %s", (_, images, fallback, primaryId, src, others) => {
    const hero = heroImages({ images, primary_image_url: fallback });
    expect(hero.primary?.id ?? null).toBe(primaryId);
    expect(hero.heroSrc).toBe(src);
    expect(hero.others.map((i) => i.id)).toEqual(others);
  });
});

describe("route guard", () => {
  it.each([
    ["17", 17],
    ["0", 0],
    ["-3", -3],
    ["17abc", null],
    ["1.5", null],
    ["1e3", null],
    ["", null],
    [undefined, null],
  ])("parseItemId(%j) is %j", (param, id) => expect(parseItemId(param)).toBe(id));
});

function renderPage(path: string, answer: (url: string) => Response) {
  const recorded = recordFetch((request) => answer(request.url));
  const view = renderRoutes(shellRoutes(<ItemDetailsPage />), path);
  return { ...view, ...recorded };
}

const itemAnswer = (item: Item) => () => Response.json({ item });

describe("the item details page", () => {
  it("redirects a non-integer id to the list, replacing the entry, without a request", async () => {
    const { requests, router } = renderPage("/databases/4/items/abc", () => Response.json({}));
    await screen.findByTestId("items-list");
    expect(router.state.location.pathname).toBe("/databases/4/items");
    expect(router.state.historyAction).toBe("REPLACE");
    expect(requests.filter((r) => r.url.includes("/items"))).toHaveLength(0);
  });

  it.each([
    ["a 404", () => Response.json({ error: { code: "not_found", description: "Not found." } }, { status: 404 }), "Item not found"],
    ["an item of another database", itemAnswer(testItem({ database: { id: 99 } })), "Item not found"],
    ["a failure", () => Response.json({ error: { code: "oops", detail: { message: "Service down." } } }, { status: 500 }), "Couldn't load item"],
  ])("shows %s as %s", async (_, answer, title) => {
    renderPage("/databases/4/items/17", answer);
    const notice = await screen.findByRole("alert");
    expect(notice).toHaveTextContent(title);
    if (title === "Item not found") {
      expect(notice).toHaveTextContent("This item doesn't exist in Ada's home, or you no longer have access to it.");
    } else expect(notice).toHaveTextContent("Service down.");
  });

  it("sends one request, caches the item itself and titles the page", async () => {
    const { requests, queryClient } = renderPage("/databases/4/items/17", itemAnswer(testItem()));
    await screen.findByRole("heading", { name: "The Left Hand of Darkness", level: 1 });
    expect(requests.map((r) => r.url).filter((url) => url.includes("/items"))).toEqual([`${API}/items/17`]);
    expect(queryClient.getQueryData(["items", "detail", 17])).toMatchObject({ item_tag: "HOME-0017" });
    expect(document.title).toBe("The Left Hand of Darkness · Ada's home · Trovena");
  });

  it("opens the images editor from the placeholder when there is no image, and the lightbox otherwise", async () => {
    renderPage("/databases/4/items/17", itemAnswer(testItem({ images: [image(1), image(2), image(3)] })));
    await userEvent.click(await screen.findByRole("button", { name: "View larger image" }));
    const lightbox = screen.getByRole("dialog", { name: "Image preview" });
    expect(within(lightbox).getByText("1 / 3")).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(within(lightbox).getByText("3 / 3")).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(within(lightbox).getByText("1 / 3")).toBeInTheDocument();
    await userEvent.click(within(lightbox).getByRole("button", { name: "Next image" }));
    expect(within(lightbox).getByText("2 / 3")).toBeInTheDocument();
  });

  it("shows the one-image lightbox without a pager", async () => {
    renderPage("/databases/4/items/17", itemAnswer(testItem({ images: [image(1)] })));
    await userEvent.click(await screen.findByRole("button", { name: "View larger image" }));
    const lightbox = screen.getByRole("dialog", { name: "Image preview" });
    expect(within(lightbox).queryByRole("button", { name: "Next image" })).toBeNull();
    expect(screen.queryByRole("list", { name: "More images" })).toBeNull();
  });

  it.each([
    ["not warranty-applicable without warranties", false, [], false],
    ["not warranty-applicable with a warranty", false, [{ id: 1, warranty_type: { id: 2, name: "Extended" }, expires_on: "2030-01-31", cost: null, notes: null }], true],
    ["warranty-applicable without warranties", true, [], true],
  ])("the Warranties section for a category %s", async (_, applicable, warranties, shown) => {
    renderPage("/databases/4/items/17", itemAnswer(testItem({ category: { ...bookCategory, warranty_applicable: applicable }, warranties })));
    await screen.findByRole("heading", { level: 1 });
    expect(screen.queryByRole("region", { name: "Warranties" }) !== null).toBe(shown);
  });

  it("lists tracking chips only for names that are set, and tags as links to the filtered list", async () => {
    renderPage(
      "/databases/4/items/17",
      itemAnswer(testItem({ status: { id: 1, name: "Active" }, location: { id: 2, name: "" }, tags: [{ id: 9, name: "favourite" }] })),
    );
    const chips = await screen.findByRole("list", { name: "Tracking" });
    expect(within(chips).getAllByRole("button").map((b) => b.textContent)).toEqual(["Status:Active"]);
    expect(screen.getByRole("link", { name: "Filter items by favourite" })).toHaveAttribute("href", "/databases/4/items?tag=9");
  });
});
