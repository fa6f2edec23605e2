import { useRef, useState } from "react";
import { emptyProgress, recordIdOf, type EditorRow, type RowProgress } from "./row-requests";

/** Rows with local numbers from a counter, the row to focus, and the progress of earlier attempts. */
export function useRowEditor<R extends EditorRow>(empty: (id: number) => R) {
  const [rows, setRows] = useState<R[]>([]);
  const [focusRowId, setFocusRowId] = useState<number | null>(null);
  const nextId = useRef(1);
  const progress = useRef<RowProgress>(emptyProgress());

  return {
    rows,
    focusRowId,
    progress: progress.current,
    reset(initial: R[]) {
      setRows(initial);
      setFocusRowId(initial[0]?.id ?? null);
      nextId.current = initial.length + 1;
      progress.current = emptyProgress();
    },
    add() {
      const row = empty(nextId.current++);
      setRows((current) => [...current, row]);
      setFocusRowId(row.id);
    },
    change(id: number, change: Partial<R>) {
      setRows((current) => current.map((row) => (row.id === id ? { ...row, ...change } : row)));
    },
    /** A stored row is marked and hidden (its delete is sent on save); a new one is dropped. */
    remove(id: number) {
      setRows((current) =>
        current.flatMap((row) => {
          if (row.id !== id) return [row];
          return recordIdOf(row, progress.current) !== undefined ? [{ ...row, remove: true }] : [];
        }),
      );
    },
  };
}

export const countText = (count: number, one: string, many: string, none: string) =>
  count === 0 ? none : `${count} ${count === 1 ? one : many}.`;
