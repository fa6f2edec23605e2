import type { Item } from "@/api";

export interface ItemEditorProps {
  item: Item;
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
}
