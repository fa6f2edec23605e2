import { useCallback, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { serviceErrorText } from "@/api/errors";
import { useFlash } from "@/components/ui/flash";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import { SettingsListPage } from "../settings-list";
import { CreateLookupDrawer } from "./create-lookup-drawer";
import { EditLookupDrawer } from "./edit-lookup-drawer";
import { LookupRow } from "./lookup-row";
import type { LookupRecord } from "./lookup-api";
import type { LookupConfig } from "./lookup-configs";
import { byId, useGuardedRowMutation } from "@/lib/use-guarded-mutation";
import { referenceListKeys } from "@/lib/query-keys";

type ViewMode<R> = { mode: "closed" } | { mode: "create" } | { mode: "edit"; record: R };

export function NameLookupSettingsPage<R extends LookupRecord>(config: LookupConfig<R>) {
  const { api, queryKey, title, description, noun, rowMeta } = config;
  const database = useDatabase();
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  usePageTitle(`${title} · ${database.name}`);
  const [view, setView] = useState<ViewMode<R>>({ mode: "closed" });
  const key = referenceListKeys.list(queryKey, database.id);
  const list = useQuery({ queryKey: key, queryFn: () => api.list(database.id) });
  const close = useCallback(() => setView({ mode: "closed" }), []);
  const openCreate = useCallback(() => setView({ mode: "create" }), []);
  const openEdit = useCallback((record: R) => setView({ mode: "edit", record }), []);
  const defaults = !api.makeDefault ? "none" : api.clearDefault ? "removable" : "fixed";
  useKeyboardShortcut("n", openCreate, { shift: true, disabled: view.mode !== "closed" });

  const invalidate = () => queryClient.invalidateQueries({ queryKey: key, exact: true });
  const makeDefault = useGuardedRowMutation({
    mutationFn: (record: R) => api.makeDefault!(record.id),
    onSuccess: async (_answer, record) => {
      await invalidate();
      flash({ title: `Updated default ${noun}`, description: record.name });
    },
    onError: (error) => {
      flash({
        tone: "error",
        title: `Couldn't update default ${noun}`,
        description: serviceErrorText(error, "Please try again."),
      });
    },
  }, byId);
  const clearDefault = useGuardedRowMutation({
    mutationFn: (record: R) => api.clearDefault!(record.id),
    onSuccess: async (_answer, record) => {
      await invalidate();
      flash({ title: `Removed default ${noun}`, description: record.name });
    },
    onError: (error) => {
      flash({
        tone: "error",
        title: `Couldn't remove default ${noun}`,
        description: serviceErrorText(error, "Please try again."),
      });
    },
  }, byId);

  return (
    <SettingsListPage
      title={title}
      description={description}
      newLabel={`New ${noun}`}
      onNew={openCreate}
      query={list}
      emptyMessage={config.emptyMessage}
      renderRow={(record) => (
        <LookupRow
          key={record.id}
          record={record}
          noun={noun}
          meta={rowMeta?.(record)}
          defaults={defaults}
          busy={record.default ? clearDefault.running.size > 0 : makeDefault.running.size > 0}
          onEdit={openEdit}
          onMakeDefault={makeDefault.mutate}
          onClearDefault={clearDefault.mutate}
        />
      )}
    >
      <CreateLookupDrawer
        api={api}
        open={view.mode === "create"}
        onClose={close}
        databaseId={database.id}
        queryKey={queryKey}
        noun={noun}
        description={config.createDescription}
        placeholder={config.placeholder}
      />
      <EditLookupDrawer
        api={api}
        record={view.mode === "edit" ? view.record : null}
        onClose={close}
        databaseId={database.id}
        queryKey={queryKey}
        noun={noun}
        deleteDescription={config.deleteDescription}
      />
    </SettingsListPage>
  );
}
