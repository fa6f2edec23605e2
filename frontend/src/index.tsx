// The entry module: its evaluation is the start-up of the web UI, in this order.
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { earlyDashboard } from "./api/early-requests";
import { App, createAppRouter } from "./app/app";
import { installFavicon } from "./app/favicon";
import { firstAddress, startFirstScreen } from "./app/first-screen";
import { createQueryClient } from "./app/query-client";
import { routes } from "./app/routes";
import { disableTextAssistance, guardFileDrops, routeExternalLinks, syncWindowAppearance } from "./desktop/page-hooks";
import { startThemeSync } from "./lib/theme";
import { cn } from "./lib/utils";

// The longest the first render waits for the first screen's answers and modules: a render before
// them draws a loading frame that is replaced at once; a slow service still gets its loading text.
const FIRST_RENDER_WAIT_MS = 400;

installFavicon();
startThemeSync();
syncWindowAppearance();
disableTextAssistance();
routeExternalLinks();
guardFileDrops();
const queryClient = createQueryClient();
const firstScreen = startFirstScreen(queryClient, routes, window.location.pathname);
const root = createRoot(document.getElementById("root")!);
const waited = new Promise<void>((resolve) => setTimeout(resolve, FIRST_RENDER_WAIT_MS));
// The class merger builds its table of every utility on its first use, tens of milliseconds: done
// while the first screen's answers are on their way, rather than inside the first render, and once
// the entry document has sent the dashboard's requests, which it would otherwise hold up.
void earlyDashboard().then(() => setTimeout(() => cn("p-0"), 0));
void Promise.race([firstScreen, waited]).then(() => {
  const address = firstAddress(window.location.pathname, queryClient);
  if (address !== null) window.history.replaceState(window.history.state, "", address);
  root.render(<App queryClient={queryClient} router={createAppRouter()} />);
});
