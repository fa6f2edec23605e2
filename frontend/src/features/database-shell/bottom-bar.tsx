import { Link, useLocation } from "react-router";
import { cn } from "@/lib/utils";
import { navEntries } from "./navigation";

/** The navigation below the md breakpoint: the three entries along the bottom edge. */
export function BottomBar({ databaseId }: { databaseId: number }) {
  const { pathname } = useLocation();
  return (
    <nav
      aria-label="Primary"
      data-slot="bottom-bar"
      className="fixed inset-x-0 bottom-0 z-30 border-t bg-background/85 pb-[env(safe-area-inset-bottom)] backdrop-blur md:hidden"
    >
      <div className="mx-auto grid max-w-md grid-cols-3">
        {navEntries(databaseId).map((entry) => {
          const active = entry.active(pathname);
          const Icon = entry.icon;
          return (
            <Link
              key={entry.path}
              to={entry.path}
              aria-current={active ? "page" : undefined}
              className={cn(
                "flex flex-col items-center gap-0.5 py-2 text-[11px]",
                active ? "text-primary" : "text-muted-foreground hover:text-foreground",
              )}
            >
              <Icon aria-hidden="true" className="size-5" />
              {entry.label}
            </Link>
          );
        })}
      </div>
    </nav>
  );
}
