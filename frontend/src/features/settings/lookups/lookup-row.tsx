// One row of a reference list: the name that opens the edit drawer and, on lists with defaults, the
// default button. Memoised and free of hooks, so a long list costs one light render per row and a
// make-default in flight re-renders only the rows whose button it disables.
import { memo } from "react";
import { RowDefaultButton } from "../row-default-button";
import { RowButton, RowText } from "../settings-list";
import type { LookupRecord } from "./lookup-api";

export interface LookupRowProps<R extends LookupRecord> {
  record: R;
  noun: string;
  meta: string | undefined;
  /** Whether the list has default buttons at all, and whether a default can be removed. */
  defaults: "none" | "fixed" | "removable";
  /** The running request this row's default button waits for: make-default, or remove for the default row. */
  busy: boolean;
  onEdit: (record: R) => void;
  onMakeDefault: (record: R) => void;
  onClearDefault: (record: R) => void;
}

function LookupRowView<R extends LookupRecord>({
  record,
  noun,
  meta,
  defaults,
  busy,
  onEdit,
  onMakeDefault,
  onClearDefault,
}: LookupRowProps<R>) {
  return (
    <li className="flex items-center">
      <RowButton onClick={() => onEdit(record)}>
        <RowText name={record.name} meta={meta} />
      </RowButton>
      {defaults === "none" ? null : (
        <div className="shrink-0 pr-4">
          <RowDefaultButton
            isDefault={record.default === true}
            removable={defaults === "removable"}
            noun={noun}
            busy={busy}
            onClick={() => (record.default ? onClearDefault(record) : onMakeDefault(record))}
          />
        </div>
      )}
    </li>
  );
}

export const LookupRow = memo(LookupRowView) as typeof LookupRowView;
