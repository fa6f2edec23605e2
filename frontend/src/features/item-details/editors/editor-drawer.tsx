import type { FormEvent, ReactNode } from "react";
import { Notice } from "@/components/ui/alert";
import { Drawer, type DrawerWidth } from "@/components/ui/drawer";
import { errorMessage } from "@/features/uploads";
import { EditorFooter } from "./editor-footer";
import { useDrawerAutofocus } from "./use-drawer-autofocus";

export interface EditorDrawerProps {
  open: boolean;
  onClose: () => void;
  title: string;
  description?: string;
  width: DrawerWidth;
  formId: string;
  onSubmit: () => void;
  saving: boolean;
  submitDisabled?: boolean;
  submitLabel?: string;
  error: unknown;
  errorFallback: string;
  /** Extra footer content, on the far side from the submit button. */
  footerStart?: ReactNode;
  children: ReactNode;
}

/** The frame every section editor shares: the drawer, its form, the failure alert and the footer. */
export function EditorDrawer(props: EditorDrawerProps) {
  const { open, onClose, title, description, width, formId, onSubmit, saving, submitDisabled = false } = props;
  const formRef = useDrawerAutofocus(open);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!saving && !submitDisabled) onSubmit();
  };
  return (
    <Drawer
      open={open}
      onOpenChange={(next) => !next && onClose()}
      title={title}
      {...(description ? { description } : {})}
      width={width}
      footer={
        <>
          {props.footerStart ? <div className="order-last sm:order-0 sm:mr-auto [&>button]:w-full sm:[&>button]:w-auto">{props.footerStart}</div> : null}
          <EditorFooter
            onClose={onClose}
            form={formId}
            loading={saving}
            disabled={submitDisabled}
            {...(props.submitLabel ? { submitLabel: props.submitLabel } : {})}
          />
        </>
      }
    >
      <form id={formId} ref={formRef} onSubmit={submit} noValidate className="flex flex-col gap-4">
        {props.error ? (
          <Notice tone="error">{errorMessage(props.error, props.errorFallback)}</Notice>
        ) : null}
        {props.children}
      </form>
    </Drawer>
  );
}
