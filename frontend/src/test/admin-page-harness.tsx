// Test harness for the owner-only settings pages: a page inside a stand-in database shell with the
// database given, and a service answered by a function of the request.
import type { ReactNode } from "react";
import { Outlet } from "react-router";
import type { Database } from "@/api/records";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { renderRoutes } from "@/test/render-app";
import { DATABASE } from "./settings-page-harness";

export { DATABASE };

export const MEMBER_DATABASE: Database = { ...DATABASE, role: "editor" };

export type Answerer = (method: string, path: string, body: unknown) => Response | Promise<Response>;

/** Records every request; `answer` sees the method, the path under /api/v1 and the parsed body. */
export function serve(answer: Answerer) {
  const { requests } = recordFetch((request) => {
    const path = new URL(request.url).pathname.replace(/^\/api\/v1/, "");
    return answer(request.method, path, request.body === undefined ? undefined : JSON.parse(request.body));
  }) as { requests: RecordedRequest[] };
  const paths = () => requests.map((r) => `${r.method} ${new URL(r.url).pathname.replace(/^\/api\/v1/, "")}`);
  return { requests, paths };
}

export function renderAdminPage(page: ReactNode, database: Database = DATABASE) {
  return renderRoutes(
    [
      {
        path: "/databases/:id",
        element: <Outlet context={{ database, openAddItem: () => {} }} />,
        children: [{ path: "settings/page", element: page }],
      },
      { path: "/databases", element: <p>database list</p> },
    ],
    `/databases/${database.id}/settings/page`,
  );
}

export function failure(status: number, code: string, detail: Record<string, unknown> = {}) {
  return Response.json({ error: { code, description: "Refused", detail } }, { status });
}
