import { useMemo, useRef, useState } from "react";
import { errorMessage } from "./error-message";
import { useGenerations } from "./generations";
import { useObjectUrls } from "./object-urls";
import { uploadImage } from "./upload-file";
import type { SingleImageUploadState } from "./upload-state";
import type { ImageUploadHookOptions } from "./use-image-uploads";
import { isHeicFile, validateImageFile } from "./validation";

export interface ImageUploadApi {
  state: SingleImageUploadState;
  chooseFile: (file: File | null | undefined) => void;
  reset: () => void;
  retry: () => void;
}

const EMPTY: SingleImageUploadState = {
  file: null,
  previewUrl: null,
  signedId: null,
  isUploading: false,
  error: null,
  inputKey: 0,
};

/** One image (a logo, say), uploaded as soon as it is chosen. */
export function useImageUpload(options: ImageUploadHookOptions): ImageUploadApi {
  const [state, setState] = useState<SingleImageUploadState>(EMPTY);
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const generations = useGenerations<"file">();
  const objectUrls = useObjectUrls<"file">();
  const remembered = useRef<File | null>(null);

  const operations = useMemo(() => {
    const start = (file: File) => {
      const token = generations.advance("file");
      remembered.current = file;
      objectUrls.revoke("file");
      const { databaseId, allowSvg = false, readErrorMessage } = optionsRef.current;
      try {
        validateImageFile(file, undefined, allowSvg);
      } catch (error) {
        const text = errorMessage(error, optionsRef.current.validationErrorMessage ?? "Couldn't upload image.");
        setState((s) => ({ file, previewUrl: null, signedId: null, isUploading: false, error: text, inputKey: s.inputKey }));
        return;
      }
      const previewUrl = isHeicFile(file) ? null : objectUrls.create("file", file);
      setState((s) => ({ file, previewUrl, signedId: null, isUploading: true, error: null, inputKey: s.inputKey }));
      const update = (change: Partial<SingleImageUploadState>) => {
        if (generations.isCurrent("file", token)) setState((s) => ({ ...s, ...change }));
      };
      uploadImage(databaseId, file, readErrorMessage === undefined ? { allowSvg } : { allowSvg, readErrorMessage }).then(
        (signedId) => update({ signedId, isUploading: false, error: null }),
        (error: unknown) => {
          const fallback = optionsRef.current.uploadErrorMessage ?? "Couldn't upload image.";
          update({ signedId: null, isUploading: false, error: errorMessage(error, fallback) });
        },
      );
    };
    const reset = () => {
      generations.advance("file");
      remembered.current = null;
      objectUrls.revoke("file");
      setState((s) => ({ ...EMPTY, inputKey: s.inputKey + 1 }));
    };
    return {
      chooseFile(file: File | null | undefined) {
        if (file) start(file);
        else reset();
      },
      retry() {
        const file = remembered.current;
        if (file === null) return;
        setState((s) => ({ ...s, inputKey: s.inputKey + 1 }));
        start(file);
      },
      reset,
    };
    // The helpers keep their state in refs that live as long as the hook: the first render's serve throughout.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return { state, ...operations };
}
