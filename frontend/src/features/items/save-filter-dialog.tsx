import type { FormEvent } from "react";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useOpenAfterMount } from "@/lib/lazy-part";

export interface SaveFilterDialogProps {
  open: boolean;
  mode: "create" | "duplicate";
  name: string;
  onNameChange: (name: string) => void;
  databaseName: string;
  saving: boolean;
  onSubmit: (name: string) => void;
  onOpenChange: (open: boolean) => void;
}

export function SaveFilterDialog({
  open,
  mode,
  name,
  onNameChange,
  databaseName,
  saving,
  onSubmit,
  onOpenChange,
}: SaveFilterDialogProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (saving || name.trim() === "") return;
    onSubmit(name.trim());
  };
  return (
    <Dialog open={useOpenAfterMount(open)} onOpenChange={onOpenChange}>
      <DialogContent>
        <form className="grid gap-4" onSubmit={submit}>
          <DialogHeader>
            <DialogTitle>{mode === "create" ? "Save item filter" : "Duplicate item filter"}</DialogTitle>
            <DialogDescription>Saved filters are shared with everyone in {databaseName}.</DialogDescription>
          </DialogHeader>
          <div className="grid gap-2">
            <Label htmlFor="item-filter-name">Name</Label>
            <Input
              id="item-filter-name"
              value={name}
              placeholder="All books"
              autoFocus
              onChange={(event) => onNameChange(event.target.value)}
            />
          </div>
          <DialogFooter>
            <Button type="submit" loading={saving} disabled={name.trim() === ""}>
              Save filter
            </Button>
            <Button type="button" variant="ghost" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
