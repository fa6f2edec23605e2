// The backend server panel in a dialog, loaded when its button first opens it.
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { useOpenAfterMount } from "@/lib/lazy-part";
import { BackendServerSettings } from "./backend-server-settings";

export interface BackendServerDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function BackendServerDialog({ open, onOpenChange }: BackendServerDialogProps) {
  return (
    <Dialog open={useOpenAfterMount(open)} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-lg">
        <DialogHeader>
          <DialogTitle>Backend server</DialogTitle>
          <DialogDescription>Choose where this desktop app sends API requests.</DialogDescription>
        </DialogHeader>
        <BackendServerSettings
          compact
          hideHeader
          footer="dialog"
          className="rounded-none border-0 bg-transparent p-0 shadow-none"
        />
      </DialogContent>
    </Dialog>
  );
}
