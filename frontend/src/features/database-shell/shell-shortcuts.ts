import { useCallback, type RefObject } from "react";
import { useNavigate } from "react-router";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import { anyDialogOrMenuShown, anyDialogShown } from "@/components/ui/open-popups";

export interface ShellShortcutOptions {
  databaseId: number;
  onToggleShortcuts: () => void;
  onAddItem: () => void;
  searchField: RefObject<HTMLInputElement | null>;
  /** The items page has an S of its own. */
  onItemsPage: boolean;
  addItemOpen: boolean;
}


/** The shell's keys: ? for the list, N to add an item, S to search, Shift+1/2/3 to move around. */
export function useShellShortcuts({
  databaseId,
  onToggleShortcuts,
  onAddItem,
  searchField,
  onItemsPage,
  addItemOpen,
}: ShellShortcutOptions): void {
  const navigate = useNavigate();
  const base = `/databases/${databaseId}`;

  // Never paused, also not by an open menu.
  useKeyboardShortcut("?", onToggleShortcuts, { capture: true });
  useKeyboardShortcut("n", onAddItem, { shift: false });
  useKeyboardShortcut(
    "s",
    useCallback(() => {
      if (anyDialogOrMenuShown()) return;
      searchField.current?.focus();
      searchField.current?.select();
    }, [searchField]),
    { shift: false, disabled: onItemsPage },
  );

  const goTo = useCallback(
    (path: string) => {
      // Drawers are dialogs too: neither the add-item drawer nor a page's drawer may be left behind.
      // Paused, the key goes on to the drawer or dialog.
      if (addItemOpen || anyDialogShown()) return false;
      void navigate(path);
      return true;
    },
    [addItemOpen, navigate],
  );
  // Heard before an open menu, whose typeahead would otherwise take the key: menus do not pause them.
  const moves = { shift: true, capture: true };
  useKeyboardShortcut("1", useCallback(() => goTo(base), [goTo, base]), moves);
  useKeyboardShortcut("2", useCallback(() => goTo(`${base}/items`), [goTo, base]), moves);
  useKeyboardShortcut("3", useCallback(() => goTo(`${base}/settings`), [goTo, base]), moves);
}
