import { useEffect } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, X } from "lucide-react";
import type { EntityRef } from "@/api/records";
import { EntityPicker } from "@/components/inputs/entity-picker";
import { useScannerEnterGuard } from "@/components/inputs/scanner-enter-guard";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageLoader } from "@/components/ui/page-loader";
import { referenceListQuery } from "@/features/item-details/editors/reference-queries";
import type { ReferenceListName } from "@/lib/query-keys";
import type { ImageUploadsApi } from "@/features/uploads";
import { emptyIdentifierRow, type AddItemForm, type IdentifierRow } from "./form";
import { ImagePickerField } from "./image-picker-field";

type RefKey = "status" | "location" | "condition" | "owner" | "assignee";
const PICKERS: { key: RefKey; list: ReferenceListName; label: string; placeholder: string }[] = [
  { key: "status", list: "statuses", label: "Status", placeholder: "Search or add a status" },
  { key: "location", list: "locations", label: "Location", placeholder: "Search or add a location" },
  { key: "condition", list: "conditions", label: "Condition", placeholder: "Search or add a condition" },
  { key: "owner", list: "owners", label: "Owner", placeholder: "Search or add an owner" },
  { key: "assignee", list: "assignees", label: "Assigned to", placeholder: "Search or add an assignee" },
];
const DEFAULTABLE: RefKey[] = ["status", "condition", "location", "owner"];

type Entry = { id: number; name: string; default?: boolean };

export interface IdentityStepProps {
  databaseId: number;
  form: AddItemForm;
  update: (change: (form: AddItemForm) => AddItemForm) => void;
  uploads: ImageUploadsApi;
  defaultsApplied: boolean;
  markDefaultsApplied: () => void;
}

function IdentifierRowFields({ row, types, onChange, onRemove }: { row: IdentifierRow; types: Entry[]; onChange: (row: IdentifierRow) => void; onRemove: () => void }) {
  const guard = useScannerEnterGuard();
  return (
    <li className="grid grid-cols-[minmax(0,1fr)_minmax(0,1.4fr)_auto] items-end gap-2">
      <EntityPicker
        label="Type"
        hideLabel
        options={types}
        value={row.type}
        onChange={(type: EntityRef) => onChange({ ...row, type, typeName: undefined })}
        placeholder="Search or add a type"
      />
      <div className="grid gap-1.5">
        <Label htmlFor={`identifier-${row.id}`} className="sr-only">
          Value
        </Label>
        <Input id={`identifier-${row.id}`} placeholder="Value" value={row.value} onKeyDown={guard} onChange={(event) => onChange({ ...row, value: event.target.value })} />
      </div>
      <Button type="button" variant="ghost" size="icon" aria-label="Remove identifier" onClick={onRemove}>
        <X aria-hidden="true" />
      </Button>
    </li>
  );
}

export function IdentityStep({ databaseId, form, update, uploads, defaultsApplied, markDefaultsApplied }: IdentityStepProps) {
  const lists = {
    status: useQuery(referenceListQuery("statuses", databaseId, true)),
    location: useQuery(referenceListQuery("locations", databaseId, true)),
    condition: useQuery(referenceListQuery("conditions", databaseId, true)),
    owner: useQuery(referenceListQuery("owners", databaseId, true)),
    assignee: useQuery(referenceListQuery("assignees", databaseId, true)),
  };
  const types = useQuery(referenceListQuery("identifier-types", databaseId, true));
  const entries = (key: RefKey) => (lists[key].data ?? []) as Entry[];
  const defaultsReady = DEFAULTABLE.every((key) => lists[key].isSuccess);

  useEffect(() => {
    if (defaultsApplied || !defaultsReady) return;
    markDefaultsApplied();
    update((f) => {
      const next = { ...f };
      for (const key of DEFAULTABLE) {
        const chosen = entries(key).find((entry) => entry.default);
        if (next[key] === null && chosen) next[key] = { id: chosen.id };
      }
      return next;
    });
    // entries() reads the lists that defaultsReady waits for.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [defaultsApplied, defaultsReady]);

  // Rows from a lookup name their type; once the types are here, a type of that name is chosen.
  useEffect(() => {
    const known = types.data;
    if (!known) return;
    update((f) => {
      let changed = false;
      const identifiers = f.identifiers.map((row) => {
        if (row.type !== null || !row.typeName) return row;
        const match = known.find((t) => t.name.toLowerCase() === row.typeName!.trim().toLowerCase());
        if (!match) return row;
        changed = true;
        return { ...row, type: { id: match.id } };
      });
      return changed ? { ...f, identifiers } : f;
    });
  }, [types.data, update]);

  if (Object.values(lists).some((list) => list.isPending) || types.isPending) return <PageLoader label="Loading item options..." />;

  const setRow = (row: IdentifierRow) => update((f) => ({ ...f, identifiers: f.identifiers.map((r) => (r.id === row.id ? row : r)) }));
  const removeRow = (id: number) =>
    update((f) => {
      const rest = f.identifiers.filter((r) => r.id !== id);
      return { ...f, identifiers: rest.length > 0 ? rest : [emptyIdentifierRow(Date.now())] };
    });

  return (
    <div className="grid gap-5">
      <div className="grid gap-4 sm:grid-cols-2">
        {PICKERS.map((picker, i) => (
          <EntityPicker
            key={picker.key}
            label={picker.label}
            options={entries(picker.key)}
            value={form[picker.key]}
            onChange={(value) => update((f) => ({ ...f, [picker.key]: value }))}
            placeholder={picker.placeholder}
            autoFocus={i === 0}
          />
        ))}
      </div>
      <div className="grid gap-2">
        <div className="flex items-center justify-between gap-2">
          <Label>Identifiers</Label>
          <Button
            type="button"
            size="sm"
            variant="outline"
            onClick={() => update((f) => ({ ...f, identifiers: [...f.identifiers, emptyIdentifierRow(Date.now())] }))}
          >
            <Plus aria-hidden="true" data-icon="inline-start" />
            Add identifier
          </Button>
        </div>
        <ul aria-label="Identifiers" className="grid gap-2">
          {form.identifiers.map((row) => (
            <IdentifierRowFields key={row.id} row={row} types={(types.data ?? []) as Entry[]} onChange={setRow} onRemove={() => removeRow(row.id)} />
          ))}
        </ul>
      </div>
      <ImagePickerField uploads={uploads} />
    </div>
  );
}
