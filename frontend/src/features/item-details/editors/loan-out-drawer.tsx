import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { loansApi } from "@/api/item-records";
import type { EntityRef } from "@/api/records";
import { DatePicker } from "@/components/inputs/date-picker";
import { EntityPicker } from "@/components/inputs/entity-picker";
import { Label } from "@/components/ui/label";
import { todayIsoDate } from "../format";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { referenceListQuery } from "./reference-queries";
import { pickerPlaceholder, trimmedOrNull } from "./refs";
import { Textarea } from "./textarea";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";
import { referenceListKeys } from "@/lib/query-keys";

export function LoanOutDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const db = item.database.id;
  const [borrower, setBorrower] = useState<EntityRef>(null);
  const [loanedOn, setLoanedOn] = useState(todayIsoDate);
  const [notes, setNotes] = useState("");
  const borrowers = useQuery(referenceListQuery("borrowers", db, open));
  const save = useEditorSave({
    save: async () => {
      if (borrower === null) throw new Error("Choose a borrower.");
      return loansApi.create(item.id, { borrower, loaned_on: loanedOn, notes: trimmedOrNull(notes) });
    },
    invalidate: [referenceListKeys.list("borrowers", db)],
    flashTitle: "Loan recorded",
    onSaved,
    onClose,
  });
  // Only on opening: the item changes once the loan is recorded.
  useEditorReset(
    open,
    item,
    () => {
      setBorrower(null);
      setLoanedOn(todayIsoDate());
      setNotes("");
      save.reset();
    },
    { followItem: false },
  );
  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Loan out item"
      description="Record who has this item and when it left."
      width="md"
      formId="item-loan-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      submitDisabled={borrower === null || loanedOn === ""}
      submitLabel="Create loan"
      error={save.error}
      errorFallback="Couldn't create loan."
    >
      <EntityPicker
        label="Borrower"
        options={borrowers.data ?? []}
        value={borrower}
        onChange={setBorrower}
        placeholder={pickerPlaceholder(borrowers.isPending, "Search or add a borrower")}
      />
      <div className="grid gap-1.5">
        <Label htmlFor="loaned-on-edit">Loaned from</Label>
        <DatePicker id="loaned-on-edit" value={loanedOn} onChange={setLoanedOn} />
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="loan-notes-edit">Notes</Label>
        <Textarea id="loan-notes-edit" rows={4} value={notes} onChange={(event) => setNotes(event.target.value)} />
      </div>
    </EditorDrawer>
  );
}
