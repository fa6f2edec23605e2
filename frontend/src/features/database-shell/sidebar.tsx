import { Link, useLocation } from "react-router";
import lockupOnDark from "@/assets/brand-lockup-dark.svg";
import { cn } from "@/lib/utils";
import { LOGO_MARK_ON_DARK } from "./logo-mark";
import { navEntries, settingsEntries, type NavEntry } from "./navigation";
import { useSidebarState } from "./use-sidebar-state";

const fadeLabel = "transition-opacity duration-150";

/** The navigation rail from the md breakpoint: collapsed to its icons, expanded over the page. */
export function Sidebar({ databaseId }: { databaseId: number }) {
  const { pathname } = useLocation();
  const { expanded, suppressTransition, onPointerEnter, onPointerLeave, onFocus, onBlur, onLinkClick } =
    useSidebarState();
  const entries = navEntries(databaseId);
  const children = settingsEntries(databaseId);
  const labelShown = expanded ? "opacity-100 delay-75" : "opacity-0";

  const row = (entry: NavEntry, small: boolean) => {
    const active = entry.active(pathname);
    const Icon = entry.icon;
    return (
      <Link
        key={entry.path}
        to={entry.path}
        onClick={onLinkClick}
        aria-current={active ? "page" : undefined}
        className={cn(
          "flex items-center gap-3 overflow-hidden rounded-md px-2.5 whitespace-nowrap outline-none",
          "focus-visible:ring-2 focus-visible:ring-[#fbf6e9]/40",
          small ? "h-8 gap-2.5 pl-4 text-[13px]" : "h-10 text-sm",
          active ? "bg-white/10 text-[#fbf6e9]" : "text-[#aba493] hover:text-[#fbf6e9]",
        )}
      >
        <Icon aria-hidden="true" className={cn("shrink-0", small ? "size-3.5" : "size-5")} />
        <span className={cn(fadeLabel, labelShown)}>{entry.label}</span>
      </Link>
    );
  };

  return (
    <aside
      data-slot="sidebar"
      data-state={expanded ? "expanded" : "collapsed"}
      onPointerEnter={onPointerEnter}
      onPointerLeave={onPointerLeave}
      onFocus={onFocus}
      onBlur={onBlur}
      className={cn(
        "fixed inset-y-0 left-0 z-30 hidden flex-col overflow-hidden bg-[#15171f] text-[#fbf6e9] md:flex dark:bg-[#212530]",
        expanded ? "w-60" : "w-14",
        suppressTransition ? "transition-none" : "transition-[width] duration-200 ease-out",
      )}
    >
      <Link
        to={`/databases/${databaseId}`}
        aria-label="Go to dashboard"
        onClick={onLinkClick}
        className="relative flex h-14 shrink-0 items-center px-3.5 outline-none focus-visible:ring-2 focus-visible:ring-[#fbf6e9]/40"
      >
        <img
          src={LOGO_MARK_ON_DARK}
          alt="Trovena"
          className={cn("size-7 transition-opacity duration-150", expanded ? "opacity-0" : "opacity-100")}
        />
        <img
          src={lockupOnDark}
          alt=""
          aria-hidden="true"
          className={cn("absolute left-3 h-7 w-auto transition-opacity duration-150", expanded ? "opacity-100 delay-75" : "opacity-0")}
        />
      </Link>
      <nav aria-label="Primary" className="flex flex-col gap-0.5 px-1.5">
        {entries.map((entry) => (
          <div key={entry.path} className="flex flex-col">
            {row(entry, false)}
            {entry.label === "Settings" ? (
              <div
                data-slot="sidebar-settings"
                className={cn(
                  "flex flex-col overflow-hidden",
                  expanded ? "visible max-h-[40rem] opacity-100" : "invisible max-h-0 opacity-0",
                )}
              >
                {children.map((child) => row(child, true))}
              </div>
            ) : null}
          </div>
        ))}
      </nav>
    </aside>
  );
}
