import { useMemo, useRef, useState } from "react";
import { errorMessage } from "./error-message";
import { useGenerations } from "./generations";
import { useObjectUrls } from "./object-urls";
import { uploadImage } from "./upload-file";
import type { ImageUploadEntry, ImageUploadState } from "./upload-state";
import { isHeicFile, validateImageFile } from "./validation";

export interface ImageUploadHookOptions {
  databaseId: number;
  allowSvg?: boolean;
  readErrorMessage?: string;
  validationErrorMessage?: string;
  uploadErrorMessage?: string;
}

export interface ImageUploadsApi {
  state: ImageUploadState;
  chooseFiles: (files: readonly File[] | FileList | null | undefined) => void;
  reset: () => void;
  retry: (id: number) => void;
  remove: (id: number) => void;
  setPrimary: (id: number) => void;
  addExternalImage: (url: string, signedId: string) => number;
}

const EMPTY: ImageUploadState = { images: [], primaryId: null, inputKey: 0 };

/** Replaces any entry with the same id and appends the new one. */
function putLast(images: ImageUploadEntry[], entry: ImageUploadEntry): ImageUploadEntry[] {
  return [...images.filter((image) => image.id !== entry.id), entry];
}

export function useImageUploads(options: ImageUploadHookOptions): ImageUploadsApi {
  const [state, setState] = useState<ImageUploadState>(EMPTY);
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const generations = useGenerations<number>();
  const objectUrls = useObjectUrls<number>();
  const files = useRef(new Map<number, File>());
  const nextId = useRef(1);

  const operations = useMemo(() => {
    const start = (file: File, givenId?: number) => {
      const id = givenId ?? nextId.current++;
      const token = generations.advance(id);
      files.current.set(id, file);
      objectUrls.revoke(id);
      const { databaseId, allowSvg = false, readErrorMessage } = optionsRef.current;
      const validationFallback = optionsRef.current.validationErrorMessage ?? "Couldn't upload image.";
      try {
        validateImageFile(file, undefined, allowSvg);
      } catch (error) {
        const entry = { id, file, previewUrl: null, signedId: null, isUploading: false, error: errorMessage(error, validationFallback) };
        setState((s) => ({ ...s, images: putLast(s.images, entry), primaryId: s.primaryId ?? id }));
        return;
      }
      const previewUrl = isHeicFile(file) ? null : objectUrls.create(id, file);
      const entry = { id, file, previewUrl, signedId: null, isUploading: true, error: null };
      setState((s) => ({ ...s, images: putLast(s.images, entry), primaryId: s.primaryId ?? id }));
      const update = (change: Partial<ImageUploadEntry>) => {
        if (!generations.isCurrent(id, token)) return;
        setState((s) => ({ ...s, images: s.images.map((image) => (image.id === id ? { ...image, ...change } : image)) }));
      };
      uploadImage(databaseId, file, readErrorMessage === undefined ? { allowSvg } : { allowSvg, readErrorMessage }).then(
        (signedId) => update({ signedId, isUploading: false, error: null }),
        (error: unknown) => {
          const fallback = optionsRef.current.uploadErrorMessage ?? "Couldn't upload image.";
          update({ signedId: null, isUploading: false, error: errorMessage(error, fallback) });
        },
      );
    };

    return {
      chooseFiles(list: readonly File[] | FileList | null | undefined) {
        const chosen = list ? Array.from(list) : [];
        if (chosen.length === 0) return;
        for (const file of chosen) start(file);
        setState((s) => ({ ...s, inputKey: s.inputKey + 1 }));
      },
      retry(id: number) {
        const file = files.current.get(id);
        if (file === undefined) return;
        generations.advance(id);
        setState((s) => ({ ...s, images: s.images.filter((image) => image.id !== id), inputKey: s.inputKey + 1 }));
        start(file, id);
      },
      remove(id: number) {
        generations.forget(id);
        files.current.delete(id);
        objectUrls.revoke(id);
        setState((s) => {
          const images = s.images.filter((image) => image.id !== id);
          const primaryId = s.primaryId === id ? (images[0]?.id ?? null) : s.primaryId;
          return { ...s, images, primaryId };
        });
      },
      setPrimary(id: number) {
        setState((s) => ({ ...s, primaryId: id }));
      },
      addExternalImage(url: string, signedId: string): number {
        const id = nextId.current++;
        const entry = { id, file: null, previewUrl: url, signedId, isUploading: false, error: null };
        setState((s) => ({ ...s, images: [...s.images, entry], primaryId: s.primaryId ?? id }));
        return id;
      },
      reset() {
        generations.forgetAll();
        files.current.clear();
        objectUrls.revokeAll();
        setState((s) => ({ images: [], primaryId: null, inputKey: s.inputKey + 1 }));
      },
    };
    // The helpers are stable for the hook's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return { state, ...operations };
}
