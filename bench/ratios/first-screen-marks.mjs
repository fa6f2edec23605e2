// When the first screen counts as shown, as the first-screen benchmarks read it in the page.
// Not a benchmark itself.

// Records, in the page, when the shell first shows its data: the sidebar, the account menu naming
// the database, and the page rendered in the main area (a heading, no page loader); read two frames later,
// once that frame has been painted.
export const SHELL_READY = `(() => {
  const main = document.querySelector("main[data-scroll-root]");
  const menu = document.querySelector('button[aria-label="Account menu"]');
  return document.querySelector("[data-slot=sidebar]") !== null && main !== null && main.querySelector("h1, h2") !== null &&
    main.querySelector("[data-slot=page-loader]") === null && menu !== null && menu.textContent.includes(DATABASE_NAME);
})()`;

// The dashboard with the answers of its six requests painted: no spinner left in the main area.
export const DASHBOARD_READY = `(() => {
  const main = document.querySelector("main[data-scroll-root]");
  return main !== null && main.querySelector("[data-slot=spinner]") === null && main.querySelector('[aria-label="Database summary"]') !== null;
})()`;

/** An expression true once the shell shows `databaseName` and the dashboard has its data. */
export const dashboardShown = (databaseName) =>
  `(() => { const DATABASE_NAME = ${JSON.stringify(databaseName)}; return ${SHELL_READY} && ${DASHBOARD_READY}; })()`;

// The floor page (floor-page.mjs), where the website serves it, with the element it paints from its answers.
export const FLOOR_PATH = "/bench-floor.html";
export const FLOOR_READY = `(document.querySelector("[data-floor-answer]") !== null)`;

// The page reports the moment on the console: anything the test driver evaluates in the page (its
// injected helper script takes 30-100 ms of the main thread) would run inside the measured time.
// With `into: "window"` it keeps the moments in window.__benchMarks instead, for a driver that can
// only read the page (WebDriver); once there, they are not checked again. On the floor page it
// watches for the floor's element only.
export function watcherScript(databaseName, { into = "console" } = {}) {
  const record =
    into === "console"
      ? `console.debug("bench-mark", name, performance.now())`
      : `(window.__benchMarks ??= {})[name] = performance.now()`;
  return `(() => {
    if (${into === "window"} && window.__benchWatching) return;
    window.__benchWatching = true;
    const DATABASE_NAME = ${JSON.stringify(databaseName)};
    const FLOOR_PATH = ${JSON.stringify(FLOOR_PATH)};
    const marks = location.pathname.startsWith(FLOOR_PATH)
      ? { "floor-data": () => ${FLOOR_READY} }
      : { "first-screen": () => ${SHELL_READY}, "dashboard-data": () => ${SHELL_READY} && ${DASHBOARD_READY} };
    // Checked once per frame that follows a change (not on every change, which would cost the page
    // time of its own); the moment is taken at the start of the next frame, once that frame is painted.
    let checking = false;
    const check = () => {
      checking = false;
      for (const [name, ready] of Object.entries(marks)) {
        if (!ready()) continue;
        delete marks[name];
        requestAnimationFrame(() => ${record});
      }
      if (Object.keys(marks).length === 0) observer.disconnect();
    };
    const observer = new MutationObserver(() => {
      if (checking) return;
      checking = true;
      requestAnimationFrame(check);
    });
    observer.observe(document, { childList: true, subtree: true, characterData: true });
    // Installed late (by a driver, after the page has started), the page may be ready already.
    if (document.documentElement) {
      checking = true;
      requestAnimationFrame(check);
    }
  })();`;
}

