import { useState } from "react";
import { Server } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { BackendServerSettings } from "./backend-server-settings";
import { isDesktopRuntime } from "./bridge";

/** Opens the backend server panel in a dialog; on the sign-in page and the session error screen. */
export function BackendServerButton() {
  const [desktop] = useState(isDesktopRuntime);
  const [open, setOpen] = useState(false);
  if (!desktop) return null;
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <Button variant="ghost" size="sm" className="self-center" onClick={() => setOpen(true)}>
        <Server aria-hidden="true" data-icon="inline-start" />
        Backend server
      </Button>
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
