import { useLayoutEffect, useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { databasesApi, type DatabaseProps } from "@/api/databases";
import { serviceErrorText } from "@/api/errors";
import type { Database } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useFieldFocus } from "../use-field-focus";
import { replaceCachedDatabase } from "./database-cache";
import { formatItemTag, parsePositiveInt, parseWholePositive } from "./item-numbering";
import { useOnOpening } from "@/lib/use-on-opening";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";

interface FormState {
  name: string;
  item_number_prefix: string;
  first_item_number: string;
  next_item_number: string;
  item_number_padding: string;
}

function formFrom(database: Database): FormState {
  return {
    name: database.name,
    item_number_prefix: database.item_number_prefix,
    first_item_number: String(database.first_item_number),
    next_item_number: String(database.next_item_number),
    item_number_padding: String(database.item_number_padding),
  };
}

export const NUMBERS_MESSAGE = "First number, next number and digits must all be positive numbers.";

export interface EditGeneralSettingsDrawerProps {
  database: Database;
  open: boolean;
  onClose: () => void;
}

export function EditGeneralSettingsDrawer({ database, open, onClose }: EditGeneralSettingsDrawerProps) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const [form, setForm] = useState<FormState>(() => formFrom(database));
  const [error, setError] = useState<string | null>(null);
  // A record loaded again while the drawer is open refills only a form nobody has typed in.
  const [edited, setEdited] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);
  useFieldFocus(nameRef, open);
  // Reset in the commit that opens the drawer, so it can never wipe what is typed right after.
  // Only on opening; a replaced record is handled below.
  useOnOpening(open, () => {
    setForm(formFrom(database));
    setError(null);
    setEdited(false);
  });
  // Also in the commit: an effect left waiting would run after the next key press with the "not edited"
  // of its own render, and wipe what was just typed.
  useLayoutEffect(() => {
    if (!open || edited) return;
    setForm(formFrom(database));
    setError(null);
    // Only a replaced record resets the form; opening is handled above, and an edit must not reset it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [database]);

  const save = useGuardedMutation({
    mutationFn: (props: DatabaseProps) => databasesApi.update(database.id, props),
    onSuccess: (answer) => {
      replaceCachedDatabase(queryClient, answer.database);
      flash({ title: "Saved database settings", description: answer.database.name });
      onClose();
    },
    onError: (failure) => setError(serviceErrorText(failure, "Couldn't save database settings.")),
  });

  const change = (field: keyof FormState) => (event: { target: { value: string } }) => {
    setEdited(true);
    setForm((current) => ({ ...current, [field]: event.target.value }));
  };
  const preview = formatItemTag(
    form.item_number_prefix,
    parsePositiveInt(form.next_item_number) ?? 0,
    parsePositiveInt(form.item_number_padding) ?? 1,
  );
  const trimmedName = form.name.trim();

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (save.isPending || trimmedName === "") return;
    setError(null);
    const first = parseWholePositive(form.first_item_number);
    const next = parseWholePositive(form.next_item_number);
    const padding = parseWholePositive(form.item_number_padding);
    if (first === undefined || next === undefined || padding === undefined) {
      setError(NUMBERS_MESSAGE);
      return;
    }
    save.mutate({
      name: trimmedName,
      item_number_prefix: form.item_number_prefix.trim(),
      first_item_number: first,
      next_item_number: next,
      item_number_padding: padding,
    });
  };

  return (
    <Drawer
      open={open}
      onOpenChange={(next) => (next ? undefined : onClose())}
      width="lg"
      title="Edit general settings"
      description="Changes apply to this database immediately."
      footer={
        <>
          <Button type="button" variant="outline" disabled={save.isPending} onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" form="general-settings-form" disabled={trimmedName === ""} loading={save.isPending}>
            {save.isPending ? "Saving..." : "Save changes"}
          </Button>
        </>
      }
    >
      <form id="general-settings-form" onSubmit={submit} className="flex flex-col gap-5">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="database-name">Database name</Label>
          <Input
            ref={nameRef}
            id="database-name"
            value={form.name}
            onChange={change("name")}
            required
            maxLength={100}
          />
        </div>
        <div className="flex flex-col gap-4 rounded-xl bg-muted/60 p-4">
          <div className="flex items-start gap-3">
            <div className="flex min-w-0 flex-1 flex-col gap-0.5">
              <span className="text-sm font-semibold">Item numbering</span>
              <span className="text-xs text-foreground/70">The next new item will use the previewed tag.</span>
            </div>
            <code
              data-testid="item-tag-preview"
              className="max-w-[55%] shrink-0 rounded-md border bg-background px-2 py-1 font-mono text-xs break-all whitespace-pre-wrap"
              title={preview}
            >
              {preview}
            </code>
          </div>
          <div className="grid gap-4 sm:grid-cols-2">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="item-number-prefix">Prefix</Label>
              <Input
                id="item-number-prefix"
                value={form.item_number_prefix}
                onChange={change("item_number_prefix")}
                maxLength={20}
                placeholder="AC-"
              />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="item-number-padding">Digits</Label>
              <Input
                id="item-number-padding"
                type="number"
                min={1}
                max={20}
                step={1}
                required
                value={form.item_number_padding}
                onChange={change("item_number_padding")}
              />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="first-item-number">First item number</Label>
              <Input
                id="first-item-number"
                type="number"
                min={1}
                step={1}
                required
                value={form.first_item_number}
                onChange={change("first_item_number")}
              />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="next-item-number">Next item number</Label>
              <Input
                id="next-item-number"
                type="number"
                min={1}
                step={1}
                required
                value={form.next_item_number}
                onChange={change("next_item_number")}
              />
            </div>
          </div>
        </div>
        {error !== null ? <Notice tone="error">{error}</Notice> : null}
      </form>
    </Drawer>
  );
}
