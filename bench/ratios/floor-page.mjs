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
 */
export function floorPage({ first, then, token, collector }) {
  const plan = { first, then, token: token ?? null, collector: collector ?? null };
  return `<!doctype html><html><head><meta charset="utf-8"><title>floor</title></head><body><script>
(() => {
  const plan = ${JSON.stringify(plan)};
  const send = (r) => {
    const headers = { Accept: "application/json" };
    if (r.body !== undefined) headers["Content-Type"] = "application/json";
    if (plan.token) headers.Authorization = "Bearer " + plan.token;
    return fetch(r.url, { method: r.method, headers, body: r.body, credentials: plan.token ? "omit" : "include" }).then((a) => a.json());
  };
  const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now()))));
  Promise.all(plan.first.map(send)).then(() => Promise.all(plan.then.map(send))).then(async (answers) => {
    const p = document.createElement("p");
    p.setAttribute("data-floor-answer", "");
    p.textContent = answers.map((a) => Object.keys(a).join(" ")).join(", ");
    document.body.append(p);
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
</script></body></html>
`;
}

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
