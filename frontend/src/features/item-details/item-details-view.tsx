import { useLayoutEffect, useState } from "react";
import type { Item, Loan } from "@/api/records";
import { ImageLightbox } from "./image-lightbox";
import { ItemHeader } from "./item-header";
import type { ItemEditorKey } from "./item-editor-key";
import { MainSections } from "./main-sections";
import { SideSections } from "./side-sections";

export interface ItemDetailsViewProps {
  item: Item;
  onEdit: (key: ItemEditorKey) => void;
  onDuplicate: () => void;
  /** Null while no print dialog is available. */
  onPrint: (() => void) | null;
  onDelete: () => void;
  onReturnLoan: (loan: Loan) => void;
  duplicating: boolean;
  returningLoanId: number | null;
  /** Told whenever the lightbox or the Options menu opens or closes. */
  onOverlayChange?: (open: boolean) => void;
}

export function ItemDetailsView({ item, onEdit, onReturnLoan, returningLoanId, onOverlayChange, ...actions }: ItemDetailsViewProps) {
  const [lightboxIndex, setLightboxIndex] = useState<number | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const lightboxOpen = lightboxIndex !== null && item.images[lightboxIndex] !== undefined;
  const overlay = lightboxOpen || menuOpen;
  // Told in the commit, so the page's keys are back before the next key press.
  useLayoutEffect(() => onOverlayChange?.(overlay), [overlay, onOverlayChange]);

  const loan = item.current_loan;
  return (
    <div className="flex flex-col gap-4" data-slot="item-details">
      <ItemHeader
        item={item}
        onEdit={onEdit}
        onOpenImage={(image) => setLightboxIndex(item.images.indexOf(image))}
        onReturnLoan={() => loan && onReturnLoan(loan)}
        returning={loan !== null && returningLoanId === loan.id}
        onOpenChange={setMenuOpen}
        {...actions}
      />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_20rem]">
        <div className="flex min-w-0 flex-col gap-4">
          <MainSections item={item} onEdit={onEdit} />
        </div>
        <div className="flex min-w-0 flex-col gap-4">
          <SideSections item={item} onEdit={onEdit} onReturnLoan={onReturnLoan} returningLoanId={returningLoanId} />
        </div>
      </div>
      <ImageLightbox images={item.images} index={lightboxIndex} onIndexChange={setLightboxIndex} onClose={() => setLightboxIndex(null)} />
    </div>
  );
}
