import { useEffect, useRef, useState } from "react";
import { itemsApi } from "@/api/catalogue";
import type { ItemImage } from "@/api/records";
import { FileDropZone, extractClipboardImages, hasFailedUploads, hasPendingUploads, useImageUploads } from "@/features/uploads";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { choiceAfterRemoval, existingKey, imagesBody, initialChoice, newKey, type PrimaryChoice } from "./image-choice";
import { ImageTile } from "./image-tile";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";

export function EditImagesDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const uploads = useImageUploads({ databaseId: item.database.id });
  const [kept, setKept] = useState<ItemImage[]>(item.images);
  const [choice, setChoice] = useState<PrimaryChoice>(() => initialChoice(item.images));
  const fileInput = useRef<HTMLInputElement>(null);
  const entries = uploads.state.images;
  const blocked = hasPendingUploads(uploads.state) || hasFailedUploads(uploads.state);

  const save = useEditorSave({
    save: async () => itemsApi.update(item.id, { images: imagesBody(kept, entries, choice) }),
    invalidate: [],
    flashTitle: "Updated images",
    onSaved,
    onClose,
  });
  useEditorReset(open, item, () => {
    uploads.reset();
    setKept(item.images);
    setChoice(initialChoice(item.images));
    save.reset();
  });

  // A paste anywhere while the editor is open adds its images, unless something else took it.
  const choose = useRef(uploads.chooseFiles);
  choose.current = uploads.chooseFiles;
  useEffect(() => {
    if (!open) return;
    const onPaste = (event: ClipboardEvent) => {
      if (event.defaultPrevented) return;
      const files = extractClipboardImages(event.clipboardData);
      if (files.length === 0) return;
      event.preventDefault();
      choose.current(files);
    };
    window.addEventListener("paste", onPaste);
    return () => window.removeEventListener("paste", onPaste);
  }, [open]);

  const removeKept = (image: ItemImage) => {
    const rest = kept.filter((k) => k.id !== image.id);
    setKept(rest);
    setChoice((current) => choiceAfterRemoval(current, existingKey(image.id), rest));
  };

  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit images"
      description="Add, remove, and choose the primary image."
      width="xl"
      formId="item-images-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      submitDisabled={blocked}
      error={save.error}
      errorFallback="Couldn't update images."
    >
      <input
        key={uploads.state.inputKey}
        ref={fileInput}
        id="item-images-upload"
        type="file"
        accept="image/*"
        multiple
        hidden
        onChange={(event) => uploads.chooseFiles(event.target.files)}
      />
      <FileDropZone
        onFiles={uploads.chooseFiles}
        onBrowse={() => fileInput.current?.click()}
        browseLabel="Choose images"
        hint="JPEG, PNG, GIF, WebP, HEIC, or HEIF up to 20 MB."
      />
      {kept.length + entries.length > 0 ? (
        <ul aria-label="Images" className="grid gap-3 sm:grid-cols-2">
          {kept.map((image) => (
            <ImageTile
              key={existingKey(image.id)}
              label={image.filename}
              previewUrl={image.url}
              primary={choice === existingKey(image.id)}
              onMakePrimary={() => setChoice(existingKey(image.id))}
              onRemove={() => removeKept(image)}
            />
          ))}
          {entries.map((entry) => (
            <ImageTile
              key={newKey(entry.id)}
              label={entry.file?.name || "Image"}
              previewUrl={entry.previewUrl}
              status={entry.isUploading ? "Uploading..." : entry.error}
              primary={choice === newKey(entry.id)}
              onMakePrimary={() => setChoice(newKey(entry.id))}
              {...(entry.error ? { onRetry: () => uploads.retry(entry.id) } : {})}
              onRemove={() => uploads.remove(entry.id)}
            />
          ))}
        </ul>
      ) : null}
    </EditorDrawer>
  );
}
