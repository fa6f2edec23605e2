// What the identifiers and images editors leave out of a save, in Chromium against the local service:
// a stored identifier blanked in the editor, and the primary choice once its tile is removed.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { seeFlash } from "./flash";
import { databaseItems, startSignedInSite, type SignedInSite } from "./signed-in-site";
import { png } from "../../test-support/png.mjs";

let site: SignedInSite;
let page: Page;
let db: number;
const ids: Record<string, number> = {};
const requests: Request[] = [];

const drawer = (name: string) => page.getByRole("dialog", { name });
const sentTo = (method: string, path: string) =>
  requests.filter((request) => request.method() === method && new URL(request.url()).pathname === path);

async function item(id: number): Promise<any> {
  return (await (await page.request.get(`${site.api}/api/v1/items/${id}`, { headers: { Origin: site.base } })).json()).item;
}

async function openItem(name: string) {
  await page.goto(`/databases/${db}/items/${ids[name]}`);
  await page.getByRole("heading", { level: 1, name }).waitFor();
}

beforeAll(async () => {
  site = await startSignedInSite();
  ({ page } = await site.newPage());
  page.on("request", (request) => requests.push(request));
  await site.signIn(page, "ada@example.test");
  const home = await databaseItems(site, page, "Ada's home");
  db = home.db;
  Object.assign(ids, home.ids);
}, 240_000);

afterAll(async () => {
  await site?.close();
});

describe("the editors' saves", () => {
  it("leave a stored identifier whose value was blanked as it is, and save the new one beside it", async () => {
    const book = ids["The Left Hand of Darkness"]!;
    const [stored] = (await item(book)).identifiers;
    await openItem("The Left Hand of Darkness");
    await page.keyboard.press("i");
    const editor = drawer("Edit identifiers");
    await editor.waitFor();
    await editor.locator("#identifier-value-1").fill("   ");
    await editor.getByRole("button", { name: "Add identifier" }).click();
    const type = editor.getByLabel("Type", { exact: true }).nth(1);
    await type.fill("Barcode");
    await page.getByRole("option", { name: "Barcode", exact: true }).click();
    await editor.locator("#identifier-value-2").fill("PROBE-1");
    await editor.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated identifiers");
    expect(sentTo("PATCH", `/api/v1/identifiers/${stored.id}`)).toHaveLength(0);
    expect(sentTo("POST", `/api/v1/items/${book}/identifiers`)).toHaveLength(1);
    const saved = (await item(book)).identifiers.map((i: { identifier_type: { name: string }; identifier: string }) => [i.identifier_type.name, i.identifier]);
    expect(saved).toEqual([
      ["ISBN", "9780441478125"],
      ["Barcode", "PROBE-1"],
    ]);
  });

  // The images each save sends, as the service is asked to store them.
  const imagesSent = () => {
    const patches = sentTo("PATCH", `/api/v1/items/${ids.Lighthouse}`);
    return JSON.parse(patches.at(-1)!.postData()!).properties.images as { id?: number; signed_id?: string; primary?: boolean }[];
  };
  const choose = async (editor: ReturnType<typeof drawer>, names: string[]) => {
    const chooser = page.waitForEvent("filechooser");
    await editor.getByRole("button", { name: "Choose images" }).click();
    await (await chooser).setFiles(names.map((name, at) => ({ name, mimeType: "image/png", buffer: png(20, 20, [40 * at, 90, 160]) })));
    for (const name of names) await editor.getByRole("listitem", { name }).waitFor();
    await expect.poll(() => editor.getByText("Uploading...").count()).toBe(0);
  };

  it("move no primary choice to another tile when the chosen upload or the last stored image is removed", async () => {
    await openItem("Lighthouse");
    await page.keyboard.press("m");
    let editor = drawer("Edit images");
    await editor.waitFor();
    await choose(editor, ["a.png", "b.png"]);
    await editor.getByRole("listitem", { name: "b.png" }).getByRole("button", { name: "Make primary" }).click();
    await editor.getByRole("listitem", { name: "b.png" }).getByRole("button", { name: "Remove" }).click();
    await editor.getByRole("listitem", { name: "b.png" }).waitFor({ state: "detached" });
    expect(await editor.getByRole("listitem", { name: "a.png" }).getByRole("button", { name: "Make primary" }).count()).toBe(1);
    await editor.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated images");
    const first = imagesSent();
    expect(first).toHaveLength(1);
    expect(first[0]).not.toHaveProperty("primary");

    // One stored image, chosen; a new upload; the stored one removed: nothing is chosen for the user.
    const [storedImage] = (await item(ids.Lighthouse!)).images;
    expect(storedImage.filename).toBe("a.png");
    await page.keyboard.press("m");
    editor = drawer("Edit images");
    await editor.getByRole("listitem", { name: "a.png" }).getByText("Primary").first().waitFor();
    await choose(editor, ["c.png"]);
    await editor.getByRole("listitem", { name: "a.png" }).getByRole("button", { name: "Remove" }).click();
    await editor.getByRole("listitem", { name: "a.png" }).waitFor({ state: "detached" });
    expect(await editor.getByRole("listitem", { name: "c.png" }).getByRole("button", { name: "Make primary" }).count()).toBe(1);
    await editor.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated images");
    const second = imagesSent();
    expect(second).toHaveLength(1);
    expect(second[0]).toHaveProperty("signed_id");
    expect(second[0]).not.toHaveProperty("primary");
  });
});
