// Each editor is its own chunk, loaded the first time it opens.
import { lazyPart, type LazyPart } from "@/lib/lazy-part";
import type { ItemEditorKey } from "../item-editor-key";
import type { ItemEditorProps } from "./editor-props";

export const itemEditors: Record<ItemEditorKey, LazyPart<ItemEditorProps>> = {
  details: lazyPart(() => import("./edit-details-drawer"), (m) => m.EditDetailsDrawer),
  acquisition: lazyPart(() => import("./edit-acquisition-drawer"), (m) => m.EditAcquisitionDrawer),
  warranties: lazyPart(() => import("./edit-warranties-drawer"), (m) => m.EditWarrantiesDrawer),
  loan: lazyPart(() => import("./loan-out-drawer"), (m) => m.LoanOutDrawer),
  tracking: lazyPart(() => import("./edit-tracking-drawer"), (m) => m.EditTrackingDrawer),
  identifiers: lazyPart(() => import("./edit-identifiers-drawer"), (m) => m.EditIdentifiersDrawer),
  images: lazyPart(() => import("./edit-images-drawer"), (m) => m.EditImagesDrawer),
  documents: lazyPart(() => import("./edit-documents-drawer"), (m) => m.EditDocumentsDrawer),
};
