import { Outlet } from "react-router";

/** Stands in for the database shell (sidebar, top bar, search, breadcrumbs); renders its pages. */
export function DatabaseShell() {
  return (
    <div data-screen-placeholder="database-shell" className="min-h-screen">
      <Outlet />
    </div>
  );
}
