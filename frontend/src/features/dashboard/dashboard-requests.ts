// The dashboard's six requests, below "/databases/<id>", in the order its page asks for them. Plain
// data on purpose: the build writes them into the entry document, whose start-up script sends them
// for a returning user before the scripts have loaded (index.html); the page's queries send the same.

export const RECENT_COUNT = 6;
export const WARRANTY_COUNT = 5;

export type WarrantyCardStatus = "expiring_soon" | "recently_expired";

export const recentSearch = { sort: "created_at_desc", page: 1, per_page: RECENT_COUNT };

export function warrantySearch(status: WarrantyCardStatus) {
  return { page: 1, per_page: WARRANTY_COUNT, filters: [{ field: "warranty_status", operator: "equals", value: status }] };
}

export interface DashboardRequest {
  method: "GET" | "POST";
  /** Below "/databases/<id>". */
  path: string;
  /** The JSON body as sent. */
  body?: string;
}

const search = (query: object): DashboardRequest => ({ method: "POST", path: "/items/search", body: JSON.stringify({ query }) });

export const DASHBOARD_REQUESTS: readonly DashboardRequest[] = [
  search(recentSearch),
  { method: "GET", path: "/stats" },
  { method: "GET", path: "/loans/active" },
  search(warrantySearch("expiring_soon")),
  search(warrantySearch("recently_expired")),
  { method: "GET", path: "/tags" },
];
