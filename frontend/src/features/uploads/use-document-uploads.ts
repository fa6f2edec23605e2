import { useMemo, useRef, useState } from "react";
import { errorMessage } from "./error-message";
import { useGenerations } from "./generations";
import { uploadDocument } from "./upload-file";
import type { DocumentUploadEntry, DocumentUploadState } from "./upload-state";
import { validateDocumentFile } from "./validation";

export interface DocumentUploadsApi {
  state: DocumentUploadState;
  chooseFiles: (files: readonly File[] | FileList | null | undefined) => void;
  reset: () => void;
  retry: (id: number) => void;
  remove: (id: number) => void;
}

const FALLBACK = "Couldn't upload document.";
const EMPTY: DocumentUploadState = { documents: [], inputKey: 0 };

function putLast(documents: DocumentUploadEntry[], entry: DocumentUploadEntry): DocumentUploadEntry[] {
  return [...documents.filter((document) => document.id !== entry.id), entry];
}

export function useDocumentUploads(databaseId: number): DocumentUploadsApi {
  const [state, setState] = useState<DocumentUploadState>(EMPTY);
  const databaseRef = useRef(databaseId);
  databaseRef.current = databaseId;
  const generations = useGenerations<number>();
  const files = useRef(new Map<number, File>());
  const nextId = useRef(1);

  const operations = useMemo(() => {
    const start = (file: File, givenId?: number) => {
      const id = givenId ?? nextId.current++;
      const token = generations.advance(id);
      files.current.set(id, file);
      try {
        validateDocumentFile(file);
      } catch (error) {
        const entry = { id, file, signedId: null, isUploading: false, error: errorMessage(error, FALLBACK) };
        setState((s) => ({ ...s, documents: putLast(s.documents, entry) }));
        return;
      }
      const entry = { id, file, signedId: null, isUploading: true, error: null };
      setState((s) => ({ ...s, documents: putLast(s.documents, entry) }));
      const update = (change: Partial<DocumentUploadEntry>) => {
        if (!generations.isCurrent(id, token)) return;
        setState((s) => ({ ...s, documents: s.documents.map((d) => (d.id === id ? { ...d, ...change } : d)) }));
      };
      uploadDocument(databaseRef.current, file).then(
        (signedId) => update({ signedId, isUploading: false, error: null }),
        (error: unknown) => update({ signedId: null, isUploading: false, error: errorMessage(error, FALLBACK) }),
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
        setState((s) => ({ ...s, documents: s.documents.filter((d) => d.id !== id), inputKey: s.inputKey + 1 }));
        start(file, id);
      },
      remove(id: number) {
        generations.forget(id);
        files.current.delete(id);
        setState((s) => ({ ...s, documents: s.documents.filter((d) => d.id !== id) }));
      },
      reset() {
        generations.forgetAll();
        files.current.clear();
        setState((s) => ({ documents: [], inputKey: s.inputKey + 1 }));
      },
    };
    // The helpers keep their state in refs that live as long as the hook: the first render's serve throughout.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return { state, ...operations };
}
