import { Suspense, useState } from "react";
import { Server } from "lucide-react";
import { Button } from "@/components/ui/button";
import { lazyPart } from "@/lib/lazy-part";
import { isDesktopRuntime } from "./bridge";

// The dialog and the panel stay out of the first screen: they load when the pointer or the focus
// reaches the button, at the latest on its first click.
const backendServerDialog = lazyPart(() => import("./backend-server-dialog"), (m) => m.BackendServerDialog);

/** Opens the backend server panel in a dialog; on the sign-in page and the session error screen. */
export function BackendServerButton() {
  const [desktop] = useState(isDesktopRuntime);
  const [open, setOpen] = useState(false);
  // Once opened the dialog stays mounted, so that closing runs its transition.
  const [opened, setOpened] = useState(false);
  if (!desktop) return null;
  const { Component: BackendServerDialog, preload } = backendServerDialog;
  return (
    <>
      <Button
        variant="ghost"
        size="sm"
        className="self-center"
        onPointerEnter={preload}
        onFocus={preload}
        onClick={() => {
          setOpened(true);
          setOpen(true);
        }}
      >
        <Server aria-hidden="true" data-icon="inline-start" />
        Backend server
      </Button>
      {opened ? (
        <Suspense fallback={null}>
          <BackendServerDialog open={open} onOpenChange={setOpen} />
        </Suspense>
      ) : null}
    </>
  );
}
