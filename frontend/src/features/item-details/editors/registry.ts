// Each editor is its own chunk, loaded the first time it opens.
import { lazyPart, type LazyPart } from "@/lib/lazy-part";
import type { ItemEditorKey } from "../item-editor-key";
import type { ItemEditorProps } from "./editor-props";

export const itemEditors: Partial<Record<ItemEditorKey, LazyPart<ItemEditorProps>>> = {};

// Keeps the import helper referenced while editors are added one by one.
void lazyPart;
