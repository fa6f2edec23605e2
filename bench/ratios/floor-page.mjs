// The floor of the first-screen figures: a page of a few hundred bytes of its own that sends the
// requests the app's first screen sends, in the app's order (the first ones together, then the rest
// together once those have answered), and paints one element from their answers. Nothing of the
// app's scripts, styles or fonts: what is left of the app's time above it is the app's own.
// Not a benchmark itself.

/**
 * The floor page's HTML. `first` and `then` are the requests ({ method, url, body }) of the two
 * rounds. `token` sends them with a bearer token (the desktop host's way) instead of cookies.
 * `collector` makes the page time itself: it paints, notes the moment (epoch ms, as the start-up
 * benchmark reads the app's), loads itself again, paints again, notes the reload's time from its
 * navigation start, and posts both to `collector` as { cold, warm } (with `coldOrigin`, the first
 * load's navigation start).
 * A page built on the floor (first-screen-floors.mjs) adds `head` after the script and `body`, and
 * `paint`, the source of a function of the answers that paints in place of the floor's one element.
 */
export function floorPage({ first, then, token, collector, head = "", body = "", paint = PAINT_ONE_ELEMENT }) {
  const plan = { first, then, token: token ?? null, collector: collector ?? null };
  return `<!doctype html><html><head><meta charset="utf-8"><title>floor</title><script>
(() => {
  const plan = ${JSON.stringify(plan)};
  const send = (r) => {
    const headers = { Accept: "application/json" };
    if (r.body !== undefined) headers["Content-Type"] = "application/json";
    if (plan.token) headers.Authorization = "Bearer " + plan.token;
    return fetch(r.url, { method: r.method, headers, body: r.body, credentials: plan.token ? "omit" : "include" }).then((a) => a.json());
  };
  const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now()))));
  const paint = ${paint};
  Promise.all(plan.first.map(send)).then(() => Promise.all(plan.then.map(send))).then(async (answers) => {
    await paint(answers);
    if (!plan.collector) return;
    const at = await painted();
    const cold = sessionStorage.getItem("floor-cold");
    if (cold === null) {
      sessionStorage.setItem("floor-cold", String(performance.timeOrigin + at));
      sessionStorage.setItem("floor-cold-origin", String(performance.timeOrigin));
      location.assign(location.href);
    } else {
      const origin = Number(sessionStorage.getItem("floor-cold-origin"));
      fetch(plan.collector, { method: "POST", body: JSON.stringify({ cold: Number(cold), coldOrigin: origin, warm: at }) });
    }
  });
})();
</script>${head}</head><body>${body}</body></html>
`;
}

// The floor's own paint: one element naming the answers' fields.
const PAINT_ONE_ELEMENT = `(answers) => {
    const p = document.createElement("p");
    p.setAttribute("data-floor-answer", "");
    p.textContent = answers.map((a) => Object.keys(a).join(" ")).join(", ");
    document.body.append(p);
  }`;

/**
 * The first screen's requests to the API as a page sent them (Playwright requests, in order),
 * split into the two rounds: the session check and the database list, then the rest.
 */
export function firstScreenPlan(requests, api) {
  const toApi = requests.filter((r) => r.url().startsWith(`${api}/api/`) && r.method() !== "OPTIONS");
  const plain = (r) => ({ method: r.method(), url: r.url(), ...(r.postData() ? { body: r.postData() } : {}) });
  const isFirst = (r) => /\/api\/v1\/(user|databases)$/.test(new URL(r.url()).pathname);
  return { first: toApi.filter(isFirst).map(plain), then: toApi.filter((r) => !isFirst(r)).map(plain) };
}

// Evaluated in a page showing the first screen: its root's markup and the same as a tree of
// [tag, attributes, children], the classes of the document and its body, and the number of elements.
export const SCREEN_CAPTURE = `(() => {
  const tree = (node) =>
    node.nodeType === Node.TEXT_NODE
      ? node.data
      : node.nodeType === Node.ELEMENT_NODE
        ? [node.localName, Object.fromEntries([...node.attributes].map((a) => [a.name, a.value])), [...node.childNodes].map(tree).filter((n) => n !== null)]
        : null;
  const root = document.getElementById("root");
  return {
    html: root.innerHTML,
    tree: [...root.childNodes].map(tree).filter((n) => n !== null),
    documentClass: document.documentElement.className,
    bodyClass: document.body.className,
    elements: root.querySelectorAll("*").length,
  };
})()`;

/** A value as a script's literal, safe inside an inline script. */
export const literal = (value) => JSON.stringify(value).replace(/</g, "\\u003c");

/** The links of the app's style sheet and text font, from its built entry document's HTML. */
export const styleLinks = (entryHtml) => (entryHtml.match(/<link rel="stylesheet"[^>]*>|<link rel="preload" as="font"[^>]*>/g) ?? []).join("");

/** Statements giving the page's document and body the classes they had in a captured screen. */
export const screenClasses = (screen) => `document.documentElement.className = ${literal(screen.documentClass)};
      document.body.className = ${literal(screen.bodyClass)};`;

/** The paint of a page that sets a captured screen's markup as it stands into its root. */
export const markupPaint = (screen) => `() => {
      ${screenClasses(screen)}
      document.getElementById("root").innerHTML = '<div data-floor-answer="" style="display: contents">' + ${literal(screen.html)} + "</div>";
    }`;
