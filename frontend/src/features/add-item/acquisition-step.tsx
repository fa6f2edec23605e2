import { useQuery } from "@tanstack/react-query";
import type { Category } from "@/api/records";
import { DatePicker } from "@/components/inputs/date-picker";
import { EntityPicker } from "@/components/inputs/entity-picker";
import { Notice } from "@/components/ui/alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageLoader } from "@/components/ui/page-loader";
import { referenceListQuery } from "@/features/item-details/editors/reference-queries";
import { Textarea } from "@/features/item-details/editors/textarea";
import type { AddItemForm } from "./form";

export interface AcquisitionStepProps {
  databaseId: number;
  category: Category;
  form: AddItemForm;
  update: (change: (form: AddItemForm) => AddItemForm) => void;
}

export function AcquisitionStep({ databaseId, category, form, update }: AcquisitionStepProps) {
  const types = useQuery(referenceListQuery("acquisition-types", databaseId, true));
  const sources = useQuery(referenceListQuery("sources", databaseId, true));
  if (types.isPending || sources.isPending) return <PageLoader label="Loading acquisition options..." />;
  const set = <K extends keyof AddItemForm>(key: K) => (value: AddItemForm[K]) => update((f) => ({ ...f, [key]: value }));
  return (
    <div className="grid gap-4">
      <Notice tone="info">Acquisition can be skipped. Add it when you know where the item came from.</Notice>
      <div className="grid gap-4 sm:grid-cols-2">
        <EntityPicker
          label="Acquisition type"
          options={types.data ?? []}
          value={form.acquisitionType}
          onChange={set("acquisitionType")}
          placeholder="Search or add a type"
          autoFocus
        />
        <EntityPicker label="Source" options={sources.data ?? []} value={form.source} onChange={set("source")} placeholder="Search or add a source" />
        <div className="grid gap-1.5">
          <Label htmlFor="acquisition-date">Date</Label>
          <DatePicker id="acquisition-date" value={form.acquisitionDate} onChange={set("acquisitionDate")} placeholder="Select date" />
        </div>
        <div className="grid gap-1.5">
          <Label htmlFor="acquisition-cost">Cost</Label>
          <Input
            id="acquisition-cost"
            type="number"
            min={0}
            step={0.01}
            placeholder="0.00"
            value={form.acquisitionCost}
            onChange={(event) => set("acquisitionCost")(event.target.value)}
          />
        </div>
        {category.warranty_applicable ? (
          <div className="grid gap-1.5">
            <Label htmlFor="acquisition-warranty">Manufacturer warranty (years)</Label>
            <Input
              id="acquisition-warranty"
              type="number"
              min={0}
              step={1}
              placeholder="0"
              value={form.manufacturerWarrantyYears}
              onChange={(event) => set("manufacturerWarrantyYears")(event.target.value)}
            />
          </div>
        ) : null}
        <div className="grid gap-1.5">
          <Label htmlFor="acquisition-reference">Reference</Label>
          <Input
            id="acquisition-reference"
            placeholder="Receipt, order number or note"
            value={form.acquisitionReference}
            onChange={(event) => set("acquisitionReference")(event.target.value)}
          />
        </div>
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="acquisition-notes">Notes</Label>
        <Textarea id="acquisition-notes" rows={3} value={form.acquisitionNotes} onChange={(event) => set("acquisitionNotes")(event.target.value)} />
      </div>
    </div>
  );
}
