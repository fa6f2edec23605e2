import { useState } from "react";
import { useImageUpload } from "@/features/uploads";
import type { DrawerExtension } from "../typed/typed-drawers";

export function useLogoUpload(databaseId: number) {
  return useImageUpload({
    databaseId,
    allowSvg: true,
    readErrorMessage: "Couldn't read logo.",
    validationErrorMessage: "Couldn't upload logo.",
    uploadErrorMessage: "Couldn't upload logo.",
  });
}

export type LogoUpload = ReturnType<typeof useLogoUpload>;

/** The logo's part of a source drawer: what blocks a save and what the write adds. */
export function logoExtension(
  upload: LogoUpload,
  fields: DrawerExtension["fields"],
  removeMarked: boolean,
): DrawerExtension {
  const { state } = upload;
  return {
    fields,
    blocked: state.isUploading || state.error !== null,
    check: () => {
      if (state.isUploading) return "Wait for the logo upload to finish.";
      if (state.error !== null) return state.error;
      return null;
    },
    props: () => (state.signedId !== null ? { logo: state.signedId } : removeMarked ? { logo: null } : {}),
    changed: state.signedId !== null || removeMarked,
  };
}

/** The edit drawer's removal mark: choosing a file clears it, marking drops the chosen file. */
export function useRemovalMark(upload: LogoUpload) {
  const [marked, setMarked] = useState(false);
  return {
    marked,
    mark: (on: boolean) => {
      if (on) upload.reset();
      setMarked(on);
    },
    choose: (file: File | null) => {
      if (file) setMarked(false);
      upload.chooseFile(file);
    },
    clearMark: () => setMarked(false),
  };
}
