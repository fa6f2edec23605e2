import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Plus } from "lucide-react";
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
  DialogTrigger,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { createDatabaseErrorText, DATABASE_NAME_MAX, useCreateDatabase } from "./use-create-database";

/** "New database" of the picker: a dialog with the name, then into the new database. */
export function CreateDatabaseDialog() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const create = useCreateDatabase((database) => {
    close();
    void navigate(`/databases/${database.id}`);
  });
  // Closing by any means clears the name and the error.
  function close() {
    setOpen(false);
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
    <Dialog open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
      <DialogTrigger render={<Button variant="outline" className="self-start" />}>
        <Plus aria-hidden="true" data-icon="inline-start" />
        New database
      </DialogTrigger>
      <DialogContent>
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
