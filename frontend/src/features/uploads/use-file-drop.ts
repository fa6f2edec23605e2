import { useCallback, useRef, useState, type DragEvent } from "react";
import { dataTransferHasFiles, filesFromDataTransfer } from "@/desktop/file-drops";

export interface FileDropHandlers {
  onDragEnter: (event: DragEvent) => void;
  onDragOver: (event: DragEvent) => void;
  onDragLeave: (event: DragEvent) => void;
  onDrop: (event: DragEvent) => void;
}

/**
 * Drop handling for one zone. Entering and leaving child elements fire their own events, so a
 * nesting counter decides when the drag has really left.
 */
export function useFileDrop(onFiles: (files: File[]) => void, disabled = false): { active: boolean; handlers: FileDropHandlers } {
  const [active, setActive] = useState(false);
  const depth = useRef(0);
  const onFilesRef = useRef(onFiles);
  onFilesRef.current = onFiles;

  const carriesFiles = useCallback(
    (event: DragEvent) => !disabled && dataTransferHasFiles(event.dataTransfer, { allowUnknownTypes: true }),
    [disabled],
  );

  const onDragEnter = useCallback(
    (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      depth.current += 1;
      setActive(true);
    },
    [carriesFiles],
  );
  const onDragOver = useCallback(
    (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    },
    [carriesFiles],
  );
  const onDragLeave = useCallback(
    (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setActive(false);
    },
    [carriesFiles],
  );
  const onDrop = useCallback(
    (event: DragEvent) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      depth.current = 0;
      setActive(false);
      const files = filesFromDataTransfer(event.dataTransfer);
      if (files.length > 0) onFilesRef.current(files);
    },
    [carriesFiles],
  );

  return { active: active && !disabled, handlers: { onDragEnter, onDragOver, onDragLeave, onDrop } };
}
