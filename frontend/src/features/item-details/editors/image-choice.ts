import type { ItemImage } from "@/api/records";
import type { ImageUploadEntry } from "@/features/uploads";

/** "existing-{image id}", "new-{upload id}", or none. */
export type PrimaryChoice = string | null;

export const existingKey = (id: number) => `existing-${id}`;
export const newKey = (id: number) => `new-${id}`;

export function initialChoice(images: ItemImage[]): PrimaryChoice {
  const primary = images.find((image) => image.primary) ?? images[0];
  return primary ? existingKey(primary.id) : null;
}

/**
 * The choice once a kept image is gone: unchanged, or, when it was the one removed, the first kept
 * image left, else none (an upload is never chosen for the user). Removing an upload leaves the
 * choice alone.
 */
export function choiceAfterRemoval(choice: PrimaryChoice, removedKey: string, kept: ItemImage[]): PrimaryChoice {
  if (choice !== removedKey) return choice;
  return kept[0] ? existingKey(kept[0].id) : null;
}

export interface ImageWriteEntry {
  id?: number;
  signed_id?: string;
  primary?: true;
}

/** The kept images by id, then the uploaded ones by signed id; the chosen one carries `primary`. */
export function imagesBody(kept: ItemImage[], uploads: ImageUploadEntry[], choice: PrimaryChoice): ImageWriteEntry[] {
  const mark = (key: string, entry: ImageWriteEntry): ImageWriteEntry => (key === choice ? { ...entry, primary: true } : entry);
  return [
    ...kept.map((image) => mark(existingKey(image.id), { id: image.id })),
    ...uploads.flatMap((upload) => (upload.signedId === null ? [] : [mark(newKey(upload.id), { signed_id: upload.signedId })])),
  ];
}
