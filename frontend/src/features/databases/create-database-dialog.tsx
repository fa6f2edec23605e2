// The picker's "Create a database" dialog, loaded when "New database" first opens it.
import { useState, type FormEvent, type RefObject } from "react";
import { useNavigate } from "react-router";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useOpenAfterMount } from "@/lib/lazy-part";
import { createDatabaseErrorText, DATABASE_NAME_MAX, useCreateDatabase } from "./use-create-database";

export interface CreateDatabaseDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The id of the dialog's popup, which the opening button names in `aria-controls`. */
  popupId: string;
  /** Where the focus goes back to on closing: the opening button. */
  trigger: RefObject<HTMLButtonElement | null>;
}

/** The name, then into the new database. */
export function CreateDatabaseDialog({ open, onOpenChange, popupId, trigger }: CreateDatabaseDialogProps) {
  const navigate = useNavigate();
  const [name, setName] = useState("");
  const create = useCreateDatabase((database) => {
    close();
    void navigate(`/databases/${database.id}`);
  });
  // Closing by any means clears the name and the error.
  function close() {
    onOpenChange(false);
    setName("");
    create.reset();
  }
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (create.isPending || name.trim() === "") return;
    create.reset();
    create.mutate(name);
  };
  return (
    <Dialog open={useOpenAfterMount(open)} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent id={popupId} finalFocus={trigger}>
        <form className="grid gap-4" onSubmit={submit}>
          <DialogHeader>
            <DialogTitle>Create a database</DialogTitle>
            <DialogDescription>Give your database a name. You'll be its owner and can invite others later.</DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-2">
            <Label htmlFor="dialog-database-name">Name</Label>
            <Input
              id="dialog-database-name"
              value={name}
              placeholder="Family"
              required
              autoFocus
              maxLength={DATABASE_NAME_MAX}
              onChange={(event) => setName(event.target.value)}
            />
          </div>
          {create.isError ? <Notice tone="error">{createDatabaseErrorText(create.error)}</Notice> : null}
          <DialogFooter>
            <Button type="submit" disabled={create.isPending || name.trim() === ""}>
              {create.isPending ? "Creating…" : "Create"}
            </Button>
            <DialogClose render={<Button variant="outline" />}>Cancel</DialogClose>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
