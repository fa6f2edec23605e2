import { Button } from "@/components/ui/button";

export interface EditorFooterProps {
  onClose: () => void;
  form: string;
  loading: boolean;
  disabled?: boolean;
  submitLabel?: string;
}

export function EditorFooter({ onClose, form, loading, disabled = false, submitLabel = "Save changes" }: EditorFooterProps) {
  // The drawer footer stacks on narrow screens (first on top) and packs a row to the right from the
  // small breakpoint, where the submit button comes last.
  return (
    <>
      <Button type="submit" form={form} loading={loading} disabled={disabled} className="sm:order-2">
        {submitLabel}
      </Button>
      <Button type="button" variant="outline" onClick={onClose} disabled={loading} className="sm:order-1">
        Cancel
      </Button>
    </>
  );
}
