import { isDesktopRuntime } from "./bridge";
import type { StopFunction } from "./window-appearance";

/**
 * Whether drag data carries files. During a drag some engines hide the types; with
 * `allowUnknownTypes` an empty type list counts as files.
 */
export function dataTransferHasFiles(
  data: DataTransfer | null | undefined,
  { allowUnknownTypes = false }: { allowUnknownTypes?: boolean } = {},
): boolean {
  if (!data) return false;
  if ((data.files?.length ?? 0) > 0) return true;
  if (Array.from(data.items ?? []).some((item) => item.kind === "file")) return true;
  const types = Array.from(data.types ?? []);
  if (types.includes("Files")) return true;
  return allowUnknownTypes && types.length === 0;
}

/** The files of drag data; none without drag data. */
export function filesFromDataTransfer(data: DataTransfer | null | undefined): File[] {
  return data ? Array.from(data.files ?? []) : [];
}

/**
 * Keeps the web view from opening a file dropped outside a drop zone. Propagation goes on, so drop
 * zones still receive the events and take what was dropped.
 */
export function guardFileDrops(): StopFunction {
  if (!isDesktopRuntime()) return () => {};
  const onDrag = (event: DragEvent) => {
    if (dataTransferHasFiles(event.dataTransfer, { allowUnknownTypes: true })) event.preventDefault();
  };
  window.addEventListener("dragover", onDrag, true);
  window.addEventListener("drop", onDrag, true);
  return () => {
    window.removeEventListener("dragover", onDrag, true);
    window.removeEventListener("drop", onDrag, true);
  };
}
