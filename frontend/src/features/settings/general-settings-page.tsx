import { useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { Pen, Trash2 } from "lucide-react";
import { databasesApi } from "@/api/databases";
import { serviceErrorText } from "@/api/errors";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { useFlash } from "@/components/ui/flash";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { removeCachedDatabase } from "./general-settings/database-cache";
import { EditGeneralSettingsDrawer } from "./general-settings/edit-general-settings-drawer";
import { formatItemTag } from "./general-settings/item-numbering";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";

export { formatItemTag, parsePositiveInt } from "./general-settings/item-numbering";

function SettingPair({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex min-w-0 flex-col gap-0.5">
      <dt className="font-mono text-[11px] tracking-[0.06em] text-muted-foreground uppercase">{label}</dt>
      <dd className="text-sm font-medium break-words">{children}</dd>
    </div>
  );
}

export function GeneralSettingsPage() {
  const database = useDatabase();
  const isOwner = database.role === "owner";
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { flash } = useFlash();
  usePageTitle(`General · ${database.name}`);
  const [editing, setEditing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  // The confirmation stays open, busy, until the deletion is answered.
  const deleting = useRef(false);

  const destroy = useGuardedMutation({
    mutationFn: () => databasesApi.destroy(database.id),
    onSuccess: () => {
      const name = database.name;
      // Replacing the entry: Back must not lead into the deleted database.
      void navigate("/databases", { replace: true });
      removeCachedDatabase(queryClient, database.id);
      flash({ title: "Database deletion scheduled", description: name });
    },
    onError: (failure) => setDeleteError(serviceErrorText(failure, "Couldn't delete this database.")),
    onSettled: () => {
      deleting.current = false;
      setConfirming(false);
    },
  });

  const tag = formatItemTag(database.item_number_prefix, database.next_item_number, database.item_number_padding);

  return (
    <div className="flex w-full max-w-3xl flex-col gap-5">
      <header className="flex flex-col gap-3 sm:flex-row sm:items-start">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <h1 className="font-heading text-2xl font-semibold tracking-[-0.02em]">General Settings</h1>
          <p className="text-sm text-muted-foreground">
            Database identity and the item tag sequence used for newly created items.
          </p>
        </div>
        {isOwner ? (
          <Button onClick={() => setEditing(true)} className="self-start">
            <Pen aria-hidden="true" data-icon="inline-start" />
            Edit settings
          </Button>
        ) : null}
      </header>
      {!isOwner ? (
        <Notice tone="warning" title="Owner access required">
          Only database owners can change these settings.
        </Notice>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>Database</CardTitle>
          <CardDescription>The display name shown across the app.</CardDescription>
        </CardHeader>
        <CardContent>
          <dl>
            <SettingPair label="Name">{database.name}</SettingPair>
          </dl>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Item Numbering</CardTitle>
          <CardDescription>Numbers are assigned automatically when an item is created.</CardDescription>
          <CardAction className="max-w-40 min-w-0 sm:max-w-64">
            <code
              data-testid="next-item-tag"
              title={tag}
              className="block rounded-md border bg-muted px-2 py-1 font-mono text-xs break-all whitespace-pre-wrap"
            >
              {tag}
            </code>
          </CardAction>
        </CardHeader>
        <CardContent>
          <dl className="grid grid-cols-2 gap-4 sm:grid-cols-4">
            <SettingPair label="Prefix">{database.item_number_prefix === "" ? "None" : database.item_number_prefix}</SettingPair>
            <SettingPair label="First number">{database.first_item_number}</SettingPair>
            <SettingPair label="Next number">{database.next_item_number}</SettingPair>
            <SettingPair label="Digits">{database.item_number_padding}</SettingPair>
          </dl>
        </CardContent>
      </Card>
      {isOwner ? (
        <Card className="border-destructive/40">
          <CardHeader>
            <CardTitle>Delete Database</CardTitle>
            <CardDescription>Remove this database from the app and permanently purge its data in the background.</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col items-start gap-3">
            {deleteError !== null ? (
              <Notice tone="error" className="self-stretch">
                {deleteError}
              </Notice>
            ) : null}
            <Button
              variant="destructive"
              loading={destroy.isPending}
              onClick={() => {
                setDeleteError(null);
                setConfirming(true);
              }}
            >
              {destroy.isPending ? null : <Trash2 aria-hidden="true" data-icon="inline-start" />}
              Delete database
            </Button>
          </CardContent>
        </Card>
      ) : null}
      {isOwner ? <EditGeneralSettingsDrawer database={database} open={editing} onClose={() => setEditing(false)} /> : null}
      <ConfirmDialog
        open={confirming}
        onOpenChange={(next) => {
          if (!next && deleting.current) return;
          setConfirming(next);
        }}
        tone="destructive"
        title={`Delete ${database.name}?`}
        description="The database will disappear immediately. Items, images, lookups, saved filters, print settings and memberships will be permanently removed by a background job."
        confirmLabel="Delete database"
        busy={destroy.isPending}
        onConfirm={() => {
          deleting.current = true;
          destroy.mutate();
        }}
      />
    </div>
  );
}
