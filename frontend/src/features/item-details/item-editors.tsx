import { Suspense, useState } from "react";
import type { Item } from "@/api/records";
import { itemEditors } from "./editors/registry";
import type { ItemEditorKey } from "./item-editor-key";

interface ItemEditorsProps {
  item: Item;
  openEditor: ItemEditorKey | null;
  /** Closes `key` only when it is still the open editor: a late save must not close another one. */
  onClose: (key: ItemEditorKey) => void;
  onSaved: (key: ItemEditorKey) => void;
}

/** Mounts each editor from its first opening on, so its chunk loads only when needed. */
export function ItemEditors({ item, openEditor, onClose, onSaved }: ItemEditorsProps) {
  const [opened, setOpened] = useState<ItemEditorKey[]>([]);
  if (openEditor !== null && !opened.includes(openEditor)) setOpened([...opened, openEditor]);
  return (
    <>
      {opened.map((key) => {
        const editor = itemEditors[key];
        if (!editor) return null;
        return (
          <Suspense key={key} fallback={null}>
            <editor.Component item={item} open={openEditor === key} onClose={() => onClose(key)} onSaved={() => onSaved(key)} />
          </Suspense>
        );
      })}
    </>
  );
}
