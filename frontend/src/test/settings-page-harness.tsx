// Test harness: a settings page inside a stand-in database shell, against an in-memory list that
// answers the reference-list requests as the service does.
import type { ReactNode } from "react";
import { Outlet } from "react-router";
import type { Database } from "@/api/records";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { renderRoutes } from "@/test/render-app";

export const DATABASE: Database = {
  id: 3,
  name: "Home",
  role: "owner",
  item_number_prefix: "HM-",
  first_item_number: 1,
  next_item_number: 1,
  item_number_padding: 3,
};

export interface ListServer {
  requests: RecordedRequest[];
  /** Writes: every request but the list reads. */
  writes: () => { method: string; path: string; body: unknown }[];
  records: Record<string, unknown>[];
  /** The next write fails with this answer, or with a network failure for "network". */
  failNext: (answer: Response | "network") => void;
}

export function serveList(plural: string, records: Record<string, unknown>[]): ListServer {
  let failure: Response | "network" | null = null;
  const state = records.map((r) => ({ ...r }));
  const { requests } = recordFetch((request) => {
    const path = new URL(request.url).pathname.replace(/^\/api\/v1/, "");
    if (request.method === "GET" && path === `/databases/${DATABASE.id}/${plural}`) {
      return Response.json({ [plural]: state });
    }
    if (failure !== null) {
      const answer = failure;
      failure = null;
      if (answer === "network") throw new TypeError("Failed to fetch");
      return answer;
    }
    return new Response(null, { status: 204 });
  });
  return {
    requests,
    records: state,
    writes: () =>
      requests
        .filter((r) => r.method !== "GET")
        .map((r) => ({
          method: r.method,
          path: new URL(r.url).pathname.replace(/^\/api\/v1/, ""),
          body: r.body === undefined ? undefined : JSON.parse(r.body),
        })),
    failNext: (answer) => (failure = answer),
  };
}

export function renderSettingsPage(page: ReactNode) {
  return renderRoutes(
    [
      {
        path: "/databases/:id",
        element: <Outlet context={{ database: DATABASE, openAddItem: () => {} }} />,
        children: [{ path: "settings/page", element: page }],
      },
    ],
    `/databases/${DATABASE.id}/settings/page`,
  );
}
