import { Suspense, useId, useRef, useState } from "react";
import { Plus } from "lucide-react";
import { Button } from "@/components/ui/button";
import { lazyPart } from "@/lib/lazy-part";

// The dialog stays out of the database list's first paint: it loads when the pointer or the focus
// reaches the button, at the latest on its first click.
const createDatabaseDialog = lazyPart(() => import("./create-database-dialog"), (m) => m.CreateDatabaseDialog);

/** "New database" of the picker: opens the dialog that creates one. */
export function NewDatabaseButton() {
  const [open, setOpen] = useState(false);
  // Once opened the dialog stays mounted, so that closing runs its transition.
  const [opened, setOpened] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const popupId = useId();
  const { Component: CreateDatabaseDialog, preload } = createDatabaseDialog;
  return (
    <>
      <Button
        ref={trigger}
        variant="outline"
        className="self-start"
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open ? popupId : undefined}
        data-popup-open={open ? "" : undefined}
        onPointerEnter={preload}
        onFocus={preload}
        onClick={() => {
          setOpened(true);
          setOpen(true);
        }}
      >
        <Plus aria-hidden="true" data-icon="inline-start" />
        New database
      </Button>
      {opened ? (
        <Suspense fallback={null}>
          <CreateDatabaseDialog open={open} onOpenChange={setOpen} popupId={popupId} trigger={trigger} />
        </Suspense>
      ) : null}
    </>
  );
}
