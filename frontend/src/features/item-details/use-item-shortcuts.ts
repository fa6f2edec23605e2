import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import type { ItemEditorKey } from "./item-editor-key";

interface ItemShortcutOptions {
  disabled: boolean;
  onEdit: (key: ItemEditorKey) => void;
  onPrint: (() => void) | null;
  onBackToList: () => void;
}

const noop = () => {};

/** The page's single keys; none works while an editor, dialog, menu or the lightbox is open. */
export function useItemShortcuts({ disabled, onEdit, onPrint, onBackToList }: ItemShortcutOptions) {
  const options = { disabled, shift: false };
  useKeyboardShortcut("d", () => onEdit("details"), options);
  useKeyboardShortcut("t", () => onEdit("tracking"), options);
  useKeyboardShortcut("a", () => onEdit("acquisition"), options);
  useKeyboardShortcut("i", () => onEdit("identifiers"), options);
  useKeyboardShortcut("m", () => onEdit("images"), options);
  useKeyboardShortcut("u", () => onEdit("documents"), options);
  useKeyboardShortcut("p", onPrint ?? noop, { disabled: disabled || onPrint === null, shift: false });
  useKeyboardShortcut("l", onBackToList, options);
}
