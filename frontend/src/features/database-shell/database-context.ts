// What the database shell hands to every page inside it, through the router's outlet context.
import { useOutletContext } from "react-router";
import type { Database } from "@/api/records";

export interface DatabaseOutletContext {
  /** The open database, from the user's database list. */
  database: Database;
  /** Opens the add-item drawer. */
  openAddItem: () => void;
}

function useShellContext(hook: string): DatabaseOutletContext {
  const context = useOutletContext<DatabaseOutletContext | undefined>();
  if (!context?.database) throw new Error(`${hook} must be used inside DatabaseShell`);
  return context;
}

/** The database open in the shell. */
export function useDatabase(): Database {
  return useShellContext("useDatabase").database;
}

/** Opens the add-item drawer from any page inside the shell. */
export function useOpenAddItem(): () => void {
  return useShellContext("useOpenAddItem").openAddItem;
}
