import { Receipt, ShieldAlert, ShieldCheck } from "lucide-react";
import type { Item, Loan } from "@/api/records";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { DetailList, DetailSection, type DetailRow } from "./detail-section";
import { dateText, formatTimestamp, warrantyBadge } from "./format";
import type { ItemEditorKey } from "./item-editor-key";

interface SideSectionsProps {
  item: Item;
  onEdit: (key: ItemEditorKey) => void;
  onReturnLoan: (loan: Loan) => void;
  returningLoanId: number | null;
}

const present = (text: string | number | null | undefined) => text !== null && text !== undefined && String(text) !== "";

function LoanSection({ item, onEdit, onReturnLoan, returningLoanId }: SideSectionsProps) {
  const loan = item.current_loan;
  if (!loan) {
    return (
      <DetailSection
        title="Loan"
        action={
          <Button variant="outline" size="sm" onClick={() => onEdit("loan")}>
            Loan out
          </Button>
        }
      >
        <p className="text-muted-foreground">This item is not currently loaned out.</p>
      </DetailSection>
    );
  }
  const rows: DetailRow[] = [
    { label: "Borrower", value: loan.borrower.name },
    { label: "Loaned", value: dateText(loan.loaned_on) },
  ];
  if (loan.notes) rows.push({ label: "Notes", value: loan.notes });
  return (
    <DetailSection title="Loan" action={<Badge variant="soft-warning">Loaned</Badge>}>
      <div className="flex flex-col gap-3">
        <DetailList rows={rows} />
        <Button variant="outline" className="w-full" loading={returningLoanId === loan.id} onClick={() => onReturnLoan(loan)}>
          Mark as returned
        </Button>
      </div>
    </DetailSection>
  );
}

const badgeTone = {
  success: { variant: "soft-success", Icon: ShieldCheck },
  warning: { variant: "soft-warning", Icon: ShieldAlert },
  destructive: { variant: "soft-destructive", Icon: ShieldAlert },
} as const;

function WarrantiesSection({ item, onEdit }: SideSectionsProps) {
  if (item.category?.warranty_applicable !== true && item.warranties.length === 0) return null;
  if (item.warranties.length === 0) {
    return (
      <DetailSection
        title="Warranties"
        action={
          <Button variant="outline" size="sm" onClick={() => onEdit("warranties")}>
            Add
          </Button>
        }
      >
        <p className="text-muted-foreground">No warranties have been recorded.</p>
      </DetailSection>
    );
  }
  const badge = warrantyBadge(item.warranty_status, item.effective_warranty_expires_on);
  const tone = badge ? badgeTone[badge.tone] : null;
  return (
    <DetailSection title="Warranties" onEdit={() => onEdit("warranties")}>
      <div className="flex flex-col gap-3">
        {badge && tone ? (
          <Badge variant={tone.variant} className="normal-case">
            <tone.Icon aria-hidden="true" />
            {badge.label}
          </Badge>
        ) : null}
        {item.warranties.map((warranty) => {
          const rows: DetailRow[] = [{ label: "Expires", value: dateText(warranty.expires_on) }];
          if (warranty.cost !== null) rows.push({ label: "Cost", value: String(warranty.cost) });
          if (warranty.notes) rows.push({ label: "Notes", value: warranty.notes });
          return (
            <div key={warranty.id} className="flex flex-col gap-1.5">
              <p className="font-medium">{warranty.warranty_type?.name}</p>
              <DetailList rows={rows} />
            </div>
          );
        })}
      </div>
    </DetailSection>
  );
}

function AcquisitionSection({ item }: SideSectionsProps) {
  const acquisition = item.acquisition;
  if (!acquisition) {
    return (
      <DetailSection title="Acquisition">
        <p className="text-muted-foreground">No acquisition details have been recorded.</p>
      </DetailSection>
    );
  }
  const rows: DetailRow[] = [];
  if (present(acquisition.date)) rows.push({ label: "Date", value: dateText(acquisition.date!) });
  if (present(acquisition.cost)) rows.push({ label: "Cost", value: String(acquisition.cost) });
  if (present(acquisition.reference)) rows.push({ label: "Reference", value: acquisition.reference!, mono: true });
  if (present(acquisition.notes)) rows.push({ label: "Notes", value: acquisition.notes! });
  const logo = acquisition.source?.logo_url;
  return (
    <DetailSection title="Acquisition">
      <div className="flex flex-col gap-3">
        <div className="flex items-center gap-3">
          <span className="flex size-10 shrink-0 items-center justify-center overflow-hidden rounded-md border bg-muted">
            {logo ? <img src={logo} alt="" className="size-full object-contain" /> : <Receipt aria-hidden="true" className="size-5 text-muted-foreground" />}
          </span>
          <span className="min-w-0">
            <span className="block truncate font-medium">{acquisition.source?.name}</span>
            <span className="block truncate text-xs text-muted-foreground">{acquisition.acquisition_type?.name}</span>
          </span>
        </div>
        {rows.length > 0 ? <DetailList rows={rows} /> : null}
      </div>
    </DetailSection>
  );
}

function RecordSection({ item }: SideSectionsProps) {
  return (
    <DetailSection title="Record">
      <DetailList
        rows={[
          { label: "Created", value: formatTimestamp(item.created_at) },
          { label: "Updated", value: formatTimestamp(item.updated_at) },
          { label: "Item tag", value: item.item_tag, mono: true },
        ]}
      />
    </DetailSection>
  );
}

export function SideSections(props: SideSectionsProps) {
  return (
    <>
      <LoanSection {...props} />
      <WarrantiesSection {...props} />
      <AcquisitionSection {...props} />
      <RecordSection {...props} />
    </>
  );
}
