import { Suspense, useCallback, useState } from "react";
import { Navigate, useNavigate, useParams } from "react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ApiError } from "@/api/errors";
import type { Loan } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { ConfirmDialog } from "@/components/ui/drawer";
import { PageLoader } from "@/components/ui/page-loader";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { ItemDetailsView } from "./item-details-view";
import type { ItemEditorKey } from "./item-editor-key";
import { ItemEditors } from "./item-editors";
import { itemLabelPrintDialog } from "./print-label-seam";
import { itemDetailQuery } from "./queries";
import { useItemShortcuts } from "./use-item-shortcuts";
import { refresh, useItemActions } from "./use-item-actions";

/** The route's item id as a number, or null when it is not an integer. */
export function parseItemId(param: string | undefined): number | null {
  if (param === undefined || !/^-?\d+$/.test(param)) return null;
  const id = Number(param);
  return Number.isSafeInteger(id) ? id : null;
}

export function ItemDetailsPage() {
  const database = useDatabase();
  const itemId = parseItemId(useParams().itemId);
  if (itemId === null) return <Navigate to={`/databases/${database.id}/items`} replace />;
  return <ItemDetails key={itemId} itemId={itemId} />;
}

type Confirmation = "duplicate" | "delete" | null;

function ItemDetails({ itemId }: { itemId: number }) {
  const database = useDatabase();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [deleted, setDeleted] = useState(false);
  const query = useQuery({ ...itemDetailQuery(itemId), enabled: !deleted });
  const loaded = query.data;
  const item = loaded && loaded.database.id === database.id ? loaded : undefined;
  usePageTitle(item ? `${item.name} · ${database.name}` : database.name);

  const [openEditor, setOpenEditor] = useState<ItemEditorKey | null>(null);
  const [printOpen, setPrintOpen] = useState(false);
  // Once opened, the print dialog stays mounted, so its choices are there on the next opening.
  const [printMounted, setPrintMounted] = useState(false);
  if (printOpen && !printMounted) setPrintMounted(true);
  const [confirmation, setConfirmation] = useState<Confirmation>(null);
  const [pendingReturn, setPendingReturn] = useState<Loan | null>(null);
  const [overlayOpen, setOverlayOpen] = useState(false);
  const { duplicate, remove, returnLoan } = useItemActions(database.id, itemId, item, () => setDeleted(true));
  const returningLoanId = returnLoan.isPending ? (returnLoan.variables?.id ?? null) : null;

  const closeEditor = useCallback((key: ItemEditorKey) => setOpenEditor((current) => (current === key ? null : current)), []);
  const onSaved = useCallback(
    (key: ItemEditorKey) => void refresh(queryClient, database.id, itemId, key === "loan"),
    [queryClient, database.id, itemId],
  );
  const openPrint = itemLabelPrintDialog ? () => setPrintOpen(true) : null;

  useItemShortcuts({
    disabled: item === undefined || openEditor !== null || printOpen || confirmation !== null || pendingReturn !== null || overlayOpen,
    onEdit: setOpenEditor,
    onPrint: openPrint,
    onBackToList: () => navigate(`/databases/${database.id}/items`, { state: { restoreFocus: true } }),
  });

  if (deleted || query.isPending) return <PageLoader label="Loading item..." />;
  if (query.isError && !(query.error instanceof ApiError && query.error.status === 404)) {
    return (
      <Notice tone="error" title="Couldn't load item">
        {query.error.message}
      </Notice>
    );
  }
  if (!item) {
    return (
      <Notice tone="warning" title="Item not found">
        {`This item doesn't exist in ${database.name}, or you no longer have access to it.`}
      </Notice>
    );
  }

  const PrintDialog = itemLabelPrintDialog?.Component;
  return (
    <>
      <ItemDetailsView
        item={item}
        onEdit={setOpenEditor}
        onDuplicate={() => setConfirmation("duplicate")}
        onPrint={openPrint}
        onDelete={() => setConfirmation("delete")}
        onReturnLoan={setPendingReturn}
        duplicating={duplicate.isPending}
        returningLoanId={returningLoanId}
        onOverlayChange={setOverlayOpen}
      />
      <ItemEditors item={item} openEditor={openEditor} onClose={closeEditor} onSaved={onSaved} />
      {PrintDialog && printMounted ? (
        <Suspense fallback={null}>
          <PrintDialog item={item} open={printOpen} onClose={() => setPrintOpen(false)} />
        </Suspense>
      ) : null}
      <ConfirmDialog
        open={confirmation === "duplicate"}
        onOpenChange={(open) => !open && setConfirmation(null)}
        title={`Duplicate ${item.name}?`}
        description="This creates a new item with the next item tag. It copies details, tracking, tags, images, documents, notes, and acquisition information. Identifiers and warranties are not copied."
        confirmLabel="Duplicate item"
        busy={duplicate.isPending}
        onConfirm={() => duplicate.mutate()}
      />
      <ConfirmDialog
        open={confirmation === "delete"}
        onOpenChange={(open) => !open && setConfirmation(null)}
        title={`Delete ${item.name}?`}
        description="This permanently removes the item and its properties, identifiers, warranties, acquisition record, and images. This can't be undone."
        confirmLabel="Delete item"
        tone="destructive"
        busy={remove.isPending}
        onConfirm={() => remove.mutate()}
      />
      <ConfirmDialog
        open={pendingReturn !== null}
        onOpenChange={(open) => !open && setPendingReturn(null)}
        title="Mark as returned?"
        description={`${pendingReturn?.borrower.name ?? ""} will no longer be shown as borrowing ${item.name}. The item status will be set back to Active.`}
        confirmLabel="Mark as returned"
        busy={returnLoan.isPending}
        onConfirm={() => pendingReturn && returnLoan.mutate(pendingReturn)}
      />
    </>
  );
}
