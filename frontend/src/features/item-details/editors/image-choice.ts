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

/** The choice once a tile is gone: unchanged, or the first tile left when it was the one removed. */
export function choiceAfterRemoval(choice: PrimaryChoice, removedKey: string, kept: ItemImage[], uploads: ImageUploadEntry[]): PrimaryChoice {
  if (choice !== removedKey) return choice;
  const first = kept[0] ? existingKey(kept[0].id) : uploads[0] ? newKey(uploads[0].id) : null;
  return first;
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
