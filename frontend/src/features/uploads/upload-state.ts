export interface ImageUploadEntry {
  /** Local number, counting from 1 per hook. */
  id: number;
  /** Null for an image that is already stored. */
  file: File | null;
  previewUrl: string | null;
  signedId: string | null;
  isUploading: boolean;
  error: string | null;
}

export interface ImageUploadState {
  images: ImageUploadEntry[];
  primaryId: number | null;
  /** Views key their file input on it, so a new empty input replaces the old one. */
  inputKey: number;
}

export interface DocumentUploadEntry {
  id: number;
  file: File;
  signedId: string | null;
  isUploading: boolean;
  error: string | null;
}

export interface DocumentUploadState {
  documents: DocumentUploadEntry[];
  inputKey: number;
}

export interface SingleImageUploadState {
  file: File | null;
  previewUrl: string | null;
  signedId: string | null;
  isUploading: boolean;
  error: string | null;
  inputKey: number;
}

type ListState = ImageUploadState | DocumentUploadState;
type ListEntry = ImageUploadEntry | DocumentUploadEntry;

function entriesOf(state: ListState): ListEntry[] {
  return "images" in state ? state.images : state.documents;
}

export function hasPendingUploads(state: ListState): boolean {
  return entriesOf(state).some((entry) => entry.isUploading);
}

export function hasFailedUploads(state: ListState): boolean {
  return entriesOf(state).some((entry) => entry.error !== null);
}

export function uploadedEntries(state: ListState): { localId: number; signed_id: string }[] {
  return entriesOf(state).flatMap((entry) =>
    entry.signedId === null ? [] : [{ localId: entry.id, signed_id: entry.signedId }],
  );
}

export interface ImageCreateEntry {
  signed_id: string;
  primary?: true;
}

/** The uploaded images in order; the primary one (else the first) carries `primary`. */
export function imageCreatePayload(state: ImageUploadState): ImageCreateEntry[] {
  const uploaded = state.images.filter((entry) => entry.signedId !== null);
  const primaryId = state.primaryId ?? uploaded[0]?.id;
  return uploaded.map((entry) =>
    entry.id === primaryId ? { signed_id: entry.signedId!, primary: true } : { signed_id: entry.signedId! },
  );
}
