// The entry module: its evaluation is the start-up of the web UI, in this order.
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { App, createAppRouter } from "./app/app";
import { installFavicon } from "./app/favicon";
import { startFirstScreen } from "./app/first-screen";
import { createQueryClient } from "./app/query-client";
import { routes } from "./app/routes";
import { disableTextAssistance, guardFileDrops, routeExternalLinks, syncWindowAppearance } from "./desktop/page-hooks";
import { startThemeSync } from "./lib/theme";

installFavicon();
startThemeSync();
syncWindowAppearance();
disableTextAssistance();
routeExternalLinks();
guardFileDrops();
const queryClient = createQueryClient();
startFirstScreen(queryClient, routes, window.location.pathname);
const router = createAppRouter();
createRoot(document.getElementById("root")!).render(<App queryClient={queryClient} router={router} />);
