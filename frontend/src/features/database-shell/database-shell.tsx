import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Navigate, Outlet, useLocation, useParams } from "react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import type { Database } from "@/api/records";
import { useAuth } from "@/auth/auth-provider";
import { Notice } from "@/components/ui/alert";
import { anyDialogOrMenuShown } from "@/components/ui/open-popups";
import { resetScrollLock, setScrollRoot } from "@/components/ui/scroll-lock";
import { databasesQuery } from "@/features/databases/queries";
import { rememberLastDatabase } from "@/lib/last-database";
import { lazyPart, type LazyPart } from "@/lib/lazy-part";
import { cn } from "@/lib/utils";
import { afterFirstScreen } from "./after-first-screen";
import { BottomBar } from "./bottom-bar";
import { Breadcrumbs } from "./breadcrumbs";
import type { DatabaseOutletContext } from "./database-context";
import { useShellShortcuts } from "./shell-shortcuts";
import { Sidebar } from "./sidebar";
import { TopBar } from "./top-bar";

// The shell's drawers and dialogs are not part of its first screen: each loads right after it, and
// mounts the first time it opens.
type OpenProps = { open: boolean; onOpenChange: (open: boolean) => void };
const UserSettingsDrawer = lazyPart(
  () => import("@/features/user-settings/user-settings-drawer"),
  (m) => m.UserSettingsDrawer,
);
const AboutDialog = lazyPart(() => import("./about-dialog"), (m) => m.AboutDialog);
const KeyboardShortcutsDialog = lazyPart(() => import("./keyboard-shortcuts-dialog"), (m) => m.KeyboardShortcutsDialog);
const LATER_PARTS = [UserSettingsDrawer, AboutDialog, KeyboardShortcutsDialog];

/** A popup part that renders nothing until it is first opened, and stays mounted from then on. */
function OnceOpened({ part, open, onOpenChange }: OpenProps & { part: LazyPart<OpenProps> }) {
  const [wanted, setWanted] = useState(open);
  if (open && !wanted) setWanted(true);
  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <part.Component open={open} onOpenChange={onOpenChange} />
    </Suspense>
  );
}

const AddItemDrawer = lazy(async () => ({ default: (await import("@/features/add-item/add-item-drawer")).AddItemDrawer }));

const ITEMS_PAGE = /^\/databases\/\d+\/items\/?$/;

function parseDatabaseId(param: string | undefined): number | null {
  return param !== undefined && /^\d+$/.test(param) ? Number(param) : null;
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex min-h-screen items-center justify-center p-4">{children}</div>;
}

/** The layout of every screen of one database. */
export function DatabaseShell() {
  const id = parseDatabaseId(useParams().id);
  const { user } = useAuth();
  const databases = useQuery(databasesQuery());
  const database = id === null ? undefined : databases.data?.find((entry) => entry.id === id);

  const isMember = database !== undefined;
  useEffect(() => {
    if (user && id !== null && isMember) rememberLastDatabase(user.id, id);
  }, [user, id, isMember]);

  if (id === null) return <Navigate to="/databases" replace />;
  if (databases.isPending) {
    return <div className="flex min-h-screen items-center justify-center text-muted-foreground">Loading…</div>;
  }
  if (databases.isError) {
    return (
      <Centered>
        <Notice tone="error" title="Couldn't load this database" className="max-w-md">
          {databases.error.message}
        </Notice>
      </Centered>
    );
  }
  if (!database) {
    return (
      <Centered>
        <Notice tone="warning" title="Database not found" className="max-w-md">
          That database doesn't exist or you no longer have access to it.
        </Notice>
      </Centered>
    );
  }
  return <ShellLayout database={database} />;
}

function ShellLayout({ database }: { database: Database }) {
  const { pathname } = useLocation();
  const mainRef = useRef<HTMLElement | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const [addItemMounted, setAddItemMounted] = useState(false);
  const [addItemOpen, setAddItemOpen] = useState(false);
  const [userSettingsOpen, setUserSettingsOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);

  const registerMain = useCallback((element: HTMLElement | null) => {
    mainRef.current = element;
    setScrollRoot(element);
  }, []);
  useEffect(() => () => setScrollRoot(null), []);

  // A new page starts at the top, and a lock left by a drawer of the page before is released. The first
  // page is at the top already: setting the scroll position there would force a layout before it is drawn.
  const scrolledFor = useRef(pathname);
  useLayoutEffect(() => {
    if (scrolledFor.current !== pathname && mainRef.current) mainRef.current.scrollTop = 0;
    scrolledFor.current = pathname;
    resetScrollLock();
  }, [pathname]);

  const openAddItem = useCallback(() => {
    setAddItemMounted(true);
    setAddItemOpen(true);
  }, []);
  const addItemAction = useCallback(() => {
    if (!anyDialogOrMenuShown()) openAddItem();
  }, [openAddItem]);

  const toggleShortcuts = useCallback(() => setShortcutsOpen((open) => !open), []);
  useShellShortcuts({
    databaseId: database.id,
    onToggleShortcuts: toggleShortcuts,
    onAddItem: addItemAction,
    searchField: searchRef,
    onItemsPage: ITEMS_PAGE.test(pathname),
    addItemOpen,
  });

  const queryClient = useQueryClient();
  useEffect(() => afterFirstScreen(queryClient, () => LATER_PARTS.forEach((part) => part.preload())), [queryClient]);

  const openUserSettings = useCallback(() => setUserSettingsOpen(true), []);
  const openAbout = useCallback(() => setAboutOpen(true), []);
  const context = useMemo<DatabaseOutletContext>(() => ({ database, openAddItem }), [database, openAddItem]);

  return (
    <div className="min-h-screen">
      <Sidebar databaseId={database.id} />
      <div className="flex h-screen flex-col md:pl-14">
        <TopBar
          ref={searchRef}
          database={database}
          onAddItem={addItemAction}
          onOpenUserSettings={openUserSettings}
          onOpenAbout={openAbout}
        />
        <main ref={registerMain} data-scroll-root="" className="min-h-0 flex-1 overflow-y-auto">
          <div
            className={cn(
              "mx-auto w-full p-4 pb-24 md:px-6.5 md:py-6",
              ITEMS_PAGE.test(pathname) ? "max-w-none" : "max-w-5xl",
            )}
          >
            <Breadcrumbs databaseId={database.id} />
            <Outlet context={context} />
          </div>
        </main>
      </div>
      <BottomBar databaseId={database.id} />
      {addItemMounted ? (
        <Suspense fallback={null}>
          <AddItemDrawer database={database} open={addItemOpen} onOpenChange={setAddItemOpen} />
        </Suspense>
      ) : null}
      <OnceOpened part={UserSettingsDrawer} open={userSettingsOpen} onOpenChange={setUserSettingsOpen} />
      <OnceOpened part={AboutDialog} open={aboutOpen} onOpenChange={setAboutOpen} />
      <OnceOpened part={KeyboardShortcutsDialog} open={shortcutsOpen} onOpenChange={setShortcutsOpen} />
    </div>
  );
}
