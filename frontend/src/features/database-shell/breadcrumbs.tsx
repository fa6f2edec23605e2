import { Fragment, useCallback, useSyncExternalStore } from "react";
import { Link, useLocation } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { ChevronRight } from "lucide-react";
import { SEGMENT_LABELS } from "./navigation";
import { itemKeys } from "@/lib/query-keys";

export interface Crumb {
  label: string;
  to: string;
}

/** The item id of a path: the first segment of digits right after a segment `items`. */
export function itemIdOf(segments: string[]): number | null {
  for (let i = 1; i < segments.length; i += 1) {
    if (segments[i - 1] === "items" && /^\d+$/.test(segments[i]!)) return Number(segments[i]);
  }
  return null;
}

function pageSegments(pathname: string, databaseId: number): string[] {
  return pathname
    .replace(`/databases/${databaseId}`, "")
    .replace(/^\//, "")
    .split("/")
    .filter((segment) => segment !== "");
}

/** The trail of a page below the database; it stops at the first segment without a label. */
export function breadcrumbTrail(pathname: string, databaseId: number, itemTag: string | null): Crumb[] {
  const segments = pageSegments(pathname, databaseId);
  const crumbs: Crumb[] = [];
  let address = `/databases/${databaseId}`;
  for (let i = 0; i < segments.length; i += 1) {
    const segment = segments[i]!;
    address += `/${segment}`;
    let label = SEGMENT_LABELS.get(segment);
    if (label === undefined && segments[i - 1] === "items" && /^\d+$/.test(segment)) {
      label = itemTag ? `Item ${itemTag}` : "Item";
    }
    if (label === undefined) break;
    crumbs.push({ label, to: address });
  }
  return crumbs;
}

/** The tag of an item that is in the cache; read without fetching, and followed as the cache changes. */
function useCachedItemTag(itemId: number | null): string | null {
  const queryClient = useQueryClient();
  const subscribe = useCallback((onChange: () => void) => queryClient.getQueryCache().subscribe(onChange), [queryClient]);
  const read = () => {
    if (itemId === null) return null;
    const item = queryClient.getQueryData<{ item_tag?: unknown }>(itemKeys.detail(itemId));
    return typeof item?.item_tag === "string" && item.item_tag !== "" ? item.item_tag : null;
  };
  return useSyncExternalStore(subscribe, read, read);
}

export function Breadcrumbs({ databaseId }: { databaseId: number }) {
  const { pathname } = useLocation();
  const itemTag = useCachedItemTag(itemIdOf(pageSegments(pathname, databaseId)));
  const crumbs = breadcrumbTrail(pathname, databaseId, itemTag);
  if (crumbs.length < 2) return null;
  return (
    <nav aria-label="Breadcrumb" className="mb-4">
      <ol className="flex flex-wrap items-center gap-1.5 text-sm text-muted-foreground">
        {crumbs.map((crumb, index) => (
          <Fragment key={crumb.to}>
            {index > 0 ? (
              <li aria-hidden="true" className="flex">
                <ChevronRight className="size-3.5" />
              </li>
            ) : null}
            <li className="min-w-0">
              {index < crumbs.length - 1 ? (
                <Link to={crumb.to} className="hover:text-foreground hover:underline">
                  {crumb.label}
                </Link>
              ) : (
                <span aria-current="page" className="text-foreground">
                  {crumb.label}
                </span>
              )}
            </li>
          </Fragment>
        ))}
      </ol>
    </nav>
  );
}
