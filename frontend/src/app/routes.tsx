import { Navigate, type RouteObject } from "react-router";
import { AuthGate } from "@/auth/auth-gate";
import { AppRoot } from "./app-root";
import { lazyPage } from "./lazy-page";
import { LegacyAccountRedirect } from "./legacy-account-redirect";
import { RootRedirect } from "./root-redirect";
import { RouteErrorState } from "./route-error";

const LoginPage = lazyPage(() => import("@/features/login/login-page"), (m) => m.LoginPage);
const AuthCallback = lazyPage(() => import("@/features/login/auth-callback"), (m) => m.AuthCallback);
const DatabasesPage = lazyPage(() => import("@/features/databases/databases-page"), (m) => m.DatabasesPage);
const DesktopPrintingPage = lazyPage(
  () => import("@/features/desktop-printing/desktop-printing-page"),
  (m) => m.DesktopPrintingPage,
);
const DatabaseShell = lazyPage(() => import("@/features/database-shell/database-shell"), (m) => m.DatabaseShell);
// Loaded ahead, it waits for its icon table too, so that the first screen draws the items at once.
const DatabaseDashboardPage = lazyPage(
  () => import("@/features/dashboard/dashboard-page"),
  (m) => m.DatabaseDashboardPage,
  (m) => m.dashboardPageReady(),
);
const ItemsPage = lazyPage(() => import("@/features/items/items-page"), (m) => m.ItemsPage);
const ItemDetailsPage = lazyPage(() => import("@/features/item-details/item-details-page"), (m) => m.ItemDetailsPage);
const DatabaseSettingsPage = lazyPage(
  () => import("@/features/settings/database-settings-page"),
  (m) => m.DatabaseSettingsPage,
);
const GeneralSettingsPage = lazyPage(
  () => import("@/features/settings/general-settings-page"),
  (m) => m.GeneralSettingsPage,
);
const ExportsPage = lazyPage(() => import("@/features/settings/exports-page"), (m) => m.ExportsPage);
const SourcesPage = lazyPage(() => import("@/features/settings/sources-page"), (m) => m.SourcesPage);
const LocationsPage = lazyPage(() => import("@/features/settings/locations-page"), (m) => m.LocationsPage);
const ConditionsPage = lazyPage(() => import("@/features/settings/conditions-page"), (m) => m.ConditionsPage);
const StatusesPage = lazyPage(() => import("@/features/settings/statuses-page"), (m) => m.StatusesPage);
const OwnersPage = lazyPage(() => import("@/features/settings/owners-page"), (m) => m.OwnersPage);
const AssigneesPage = lazyPage(() => import("@/features/settings/assignees-page"), (m) => m.AssigneesPage);
const MembersPage = lazyPage(() => import("@/features/settings/members-page"), (m) => m.MembersPage);
const BorrowersPage = lazyPage(() => import("@/features/settings/borrowers-page"), (m) => m.BorrowersPage);
const AcquisitionTypesPage = lazyPage(
  () => import("@/features/settings/acquisition-types-page"),
  (m) => m.AcquisitionTypesPage,
);
const WarrantyTypesPage = lazyPage(() => import("@/features/settings/warranty-types-page"), (m) => m.WarrantyTypesPage);
const IdentifierTypesPage = lazyPage(
  () => import("@/features/settings/identifier-types-page"),
  (m) => m.IdentifierTypesPage,
);
// Only the website tests' build has the kit demo; in every other build the condition is a constant
// false and the module is left out of the bundle.
const KitDemoPage = __KIT_DEMO__
  ? lazyPage(() => import("@/features/kit-demo/kit-demo-page"), (m) => m.KitDemoPage)
  : null;

export const KIT_DEMO_PATH = "/__kit-demo";

const withErrorState = (children: RouteObject[]): RouteObject[] =>
  children.map((child) => ({ ...child, errorElement: <RouteErrorState /> }) as RouteObject);

export const routes: RouteObject[] = [
  {
    element: <AppRoot />,
    // Every route gets the app's screen for a failure (the sign-in pages among them), inside the root
    // layout, so the theme keys and the desktop menu keep working.
    children: withErrorState([
      { path: "/login", element: <LoginPage /> },
      { path: "/auth/callback", element: <AuthCallback /> },
      ...(KitDemoPage ? [{ path: KIT_DEMO_PATH, element: <KitDemoPage /> }] : []),
      {
        element: <AuthGate />,
        children: [
          { path: "/accounts", element: <Navigate to="/databases" replace /> },
          { path: "/account/:id/*", element: <LegacyAccountRedirect /> },
          { path: "/databases", element: <DatabasesPage />, errorElement: <RouteErrorState /> },
          { path: "/desktop/printing", element: <DesktopPrintingPage /> },
          {
            path: "/databases/:id",
            element: <DatabaseShell />,
            errorElement: <RouteErrorState />,
            // Each page fails on its own, inside the shell.
            children: withErrorState([
              { index: true, element: <DatabaseDashboardPage /> },
              { path: "items", element: <ItemsPage /> },
              { path: "items/:itemId", element: <ItemDetailsPage /> },
              { path: "settings", element: <DatabaseSettingsPage /> },
              { path: "settings/general", element: <GeneralSettingsPage /> },
              { path: "settings/exports", element: <ExportsPage /> },
              { path: "settings/sources", element: <SourcesPage /> },
              { path: "settings/locations", element: <LocationsPage /> },
              { path: "settings/conditions", element: <ConditionsPage /> },
              { path: "settings/statuses", element: <StatusesPage /> },
              { path: "settings/owners", element: <OwnersPage /> },
              { path: "settings/assignees", element: <AssigneesPage /> },
              { path: "settings/members", element: <MembersPage /> },
              { path: "settings/borrowers", element: <BorrowersPage /> },
              { path: "settings/acquisition-types", element: <AcquisitionTypesPage /> },
              { path: "settings/warranty-types", element: <WarrantyTypesPage /> },
              { path: "settings/identifier-types", element: <IdentifierTypesPage /> },
            ]),
          },
          { path: "/", element: <RootRedirect /> },
        ],
      },
      { path: "*", element: <Navigate to="/" replace /> },
    ]),
  },
];
