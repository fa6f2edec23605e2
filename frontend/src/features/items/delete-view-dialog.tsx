import { ConfirmDialog, type ConfirmDialogProps } from "@/components/ui/confirm-dialog";
import { useOpenAfterMount } from "@/lib/lazy-part";

/** The confirmation before a saved view is deleted, loaded on its first opening. */
export function DeleteViewDialog({ open, ...props }: ConfirmDialogProps) {
  return <ConfirmDialog open={useOpenAfterMount(open)} {...props} />;
}
