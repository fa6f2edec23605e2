import type { Item } from "@/api/records";

export interface ItemEditorProps {
  item: Item;
  open: boolean;
  onClose: () => void;
  onSaved: () => void;
}
