import { useRef, useState } from "react";
import { itemsApi } from "@/api/catalogue";
import type { ItemDocument } from "@/api/records";
import {
  DOCUMENT_ACCEPT,
  FileDropZone,
  formatMiB,
  hasFailedUploads,
  hasPendingUploads,
  uploadedEntries,
  useDocumentUploads,
} from "@/features/uploads";
import { DocumentTile } from "./document-tile";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";

export function EditDocumentsDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const uploads = useDocumentUploads(item.database.id);
  const [kept, setKept] = useState<ItemDocument[]>(item.documents);
  const fileInput = useRef<HTMLInputElement>(null);
  const blocked = hasPendingUploads(uploads.state) || hasFailedUploads(uploads.state);

  const save = useEditorSave({
    save: async () =>
      itemsApi.update(item.id, {
        documents: [
          ...kept.map((document) => ({ id: document.id })),
          ...uploadedEntries(uploads.state).map((entry) => ({ signed_id: entry.signed_id })),
        ],
      }),
    invalidate: [],
    flashTitle: "Updated documents",
    onSaved,
    onClose,
  });
  useEditorReset(open, item, () => {
    uploads.reset();
    setKept(item.documents);
    save.reset();
  });

  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit documents"
      description="Add invoices, manuals, and other small files up to 5 MB."
      width="xl"
      formId="item-documents-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      submitDisabled={blocked}
      error={save.error}
      errorFallback="Couldn't update documents."
    >
      <input
        key={uploads.state.inputKey}
        ref={fileInput}
        id="item-documents-upload"
        type="file"
        accept={DOCUMENT_ACCEPT}
        multiple
        hidden
        onChange={(event) => uploads.chooseFiles(event.target.files)}
      />
      <FileDropZone
        onFiles={uploads.chooseFiles}
        onBrowse={() => fileInput.current?.click()}
        browseLabel="Choose documents"
        hint="PDF, text, CSV, RTF, Word, Excel, PowerPoint, or OpenDocument up to 5 MB."
      />
      {kept.length + uploads.state.documents.length > 0 ? (
        <ul aria-label="Documents" className="grid gap-3 sm:grid-cols-2">
          {kept.map((document) => (
            <DocumentTile
              key={`existing-${document.id}`}
              label={document.filename}
              detail={`${document.content_type} · ${formatMiB(document.byte_size)}`}
              href={document.url}
              onRemove={() => setKept((current) => current.filter((d) => d.id !== document.id))}
            />
          ))}
          {uploads.state.documents.map((entry) => (
            <DocumentTile
              key={`new-${entry.id}`}
              label={entry.file.name}
              detail={entry.isUploading ? "Uploading..." : (entry.error ?? formatMiB(entry.file.size))}
              failed={entry.error !== null}
              {...(entry.error ? { onRetry: () => uploads.retry(entry.id) } : {})}
              onRemove={() => uploads.remove(entry.id)}
            />
          ))}
        </ul>
      ) : null}
    </EditorDrawer>
  );
}
