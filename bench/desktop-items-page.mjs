// What the desktop items benchmarks share: the app signed in against the large seed, on the items
// page of "Ada's archive" as a table of 100 rows. Not a benchmark itself.
import { until } from "../desktop/e2e/webdriver.mjs";
import { pageOf, startSignedOutApp, stopApp } from "../desktop/e2e/signed-in-app.mjs";

/** The started app's fixture (end it with stopApp) and `showing()`, the pager's "Showing …" text. */
export async function startOnItemsTable(name) {
  const fixture = await startSignedOutApp({ name, seed: "large", env: { TZ: "UTC" } });
  const { session } = fixture;
  const page = pageOf(session);
  try {
    await page.signIn();
    const shell = await page.openDatabase("Ada's archive");
    const archive = Number(shell.split("/").pop());
    await session.execute(
      "sessionStorage.setItem(arguments[0], JSON.stringify({ searchText: '', filters: [], sort: 'created_at_desc', page: 1, perPage: 100, selectedFilterId: 'all', viewMode: 'table' }));",
      `trovena:items-state:${archive}`,
    );
    await page.clickLink(`${shell}/items`, "the items page");
    const showing = () => session.execute("return document.body.innerText.match(/Showing \\d+-\\d+ of 5000/)?.[0] ?? null;");
    await until(async () => (await showing()) === "Showing 1-100 of 5000", { what: "the first page", timeout: 30000 });
    return { fixture, session, page, showing };
  } catch (error) {
    await stopApp(fixture);
    throw error;
  }
}
