// Creating the item and then, together, its acquisition and identifiers. What succeeded is kept in
// `progress`, so that a retry after a failed follow-up request sends only what failed and never
// creates a second item.
import { itemsApi } from "@/api/catalogue";
import { acquisitionApi, identifiersApi } from "@/api/item-records";
import type { Item } from "@/api/records";
import type { ImageCreateEntry } from "@/features/uploads";
import { acquisitionBody, identifierBodies, itemBody, type AddItemForm } from "./form";

export interface CreateProgress {
  item: Item | null;
  acquisitionSaved: boolean;
  /** Identifier rows already stored on the item. */
  savedIdentifierRows: Set<number>;
}

export const newProgress = (): CreateProgress => ({ item: null, acquisitionSaved: false, savedIdentifierRows: new Set() });

export async function createItemWithRelations(
  databaseId: number,
  form: AddItemForm,
  images: ImageCreateEntry[],
  progress: CreateProgress = newProgress(),
): Promise<Item> {
  const category = form.category;
  if (!category) throw new Error("Choose a category.");
  if (!progress.item) progress.item = (await itemsApi.create(databaseId, itemBody(form, category, images))).item;
  const item = progress.item;

  const requests: Promise<unknown>[] = [];
  const acquisition = acquisitionBody(form, category);
  if (acquisition && !progress.acquisitionSaved) {
    requests.push(acquisitionApi.upsert(item.id, acquisition).then(() => (progress.acquisitionSaved = true)));
  }
  for (const { rowId, body } of identifierBodies(form)) {
    if (progress.savedIdentifierRows.has(rowId)) continue;
    requests.push(identifiersApi.create(item.id, body).then(() => progress.savedIdentifierRows.add(rowId)));
  }
  const failed = (await Promise.allSettled(requests)).find((r): r is PromiseRejectedResult => r.status === "rejected");
  if (failed) throw failed.reason;
  return item;
}
