import { useCallback, useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { serviceErrorText } from "@/api/errors";
import { useFlash } from "@/components/ui/flash";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import { RowDefaultButton } from "../row-default-button";
import { RowButton, RowText, SettingsListPage } from "../settings-list";
import type { TypedListClient, TypedRecord } from "./typed-config";
import { byId, useGuardedRowMutation } from "@/lib/use-guarded-mutation";
import { referenceListKeys, type ReferenceListName } from "@/lib/query-keys";

export interface DefaultActions {
  makeDefault: (id: number) => Promise<unknown>;
  clearDefault: (id: number) => Promise<unknown>;
}

export interface TypedListPageProps<R extends TypedRecord> {
  api: TypedListClient<R>;
  listKey: ReferenceListName;
  title: string;
  description: string;
  noun: string;
  emptyMessage: string;
  rowMeta: (record: R) => string;
  rowLeading?: (record: R) => ReactNode;
  defaults?: DefaultActions;
  renderCreate: (props: { open: boolean; onClose: () => void; databaseId: number }) => ReactNode;
  renderEdit: (props: { record: R | null; onClose: () => void; databaseId: number }) => ReactNode;
}

type ViewMode<R> = { mode: "closed" } | { mode: "create" } | { mode: "edit"; record: R };

export function TypedListPage<R extends TypedRecord & { default?: boolean }>({
  api,
  listKey,
  title,
  description,
  noun,
  emptyMessage,
  rowMeta,
  rowLeading,
  defaults,
  renderCreate,
  renderEdit,
}: TypedListPageProps<R>) {
  const database = useDatabase();
  usePageTitle(`${title} · ${database.name}`);
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const [view, setView] = useState<ViewMode<R>>({ mode: "closed" });
  const key = referenceListKeys.list(listKey, database.id);
  const list = useQuery({ queryKey: key, queryFn: () => api.list(database.id) });
  const close = useCallback(() => setView({ mode: "closed" }), []);
  const openCreate = useCallback(() => setView({ mode: "create" }), []);
  useKeyboardShortcut("n", openCreate, { shift: true, disabled: view.mode !== "closed" });

  const defaultMutation = (on: boolean) => ({
    mutationFn: (record: R) => (on ? defaults!.makeDefault(record.id) : defaults!.clearDefault(record.id)),
    onSuccess: async (_answer: unknown, record: R) => {
      await queryClient.invalidateQueries({ queryKey: key, exact: true });
      flash({ title: `${on ? "Updated" : "Removed"} default ${noun}`, description: record.name });
    },
    onError: (error: unknown) => {
      flash({
        tone: "error" as const,
        title: `Couldn't ${on ? "update" : "remove"} default ${noun}`,
        description: serviceErrorText(error, "Please try again."),
      });
    },
  });
  const makeDefault = useGuardedRowMutation(defaultMutation(true), byId);
  const clearDefault = useGuardedRowMutation(defaultMutation(false), byId);

  return (
    <SettingsListPage
      title={title}
      description={description}
      newLabel={`New ${noun}`}
      onNew={openCreate}
      query={list}
      emptyMessage={emptyMessage}
      renderRow={(record) => (
        <li key={record.id} className="flex items-center">
          <RowButton onClick={() => setView({ mode: "edit", record })}>
            {rowLeading?.(record)}
            <RowText name={record.name} meta={rowMeta(record)} />
          </RowButton>
          {defaults ? (
            <div className="shrink-0 pr-4">
              <RowDefaultButton
                isDefault={record.default === true}
                removable
                noun={noun}
                busy={record.default ? clearDefault.running.size > 0 : makeDefault.running.size > 0}
                onClick={() => (record.default ? clearDefault.mutate(record) : makeDefault.mutate(record))}
              />
            </div>
          ) : null}
        </li>
      )}
    >
      {renderCreate({ open: view.mode === "create", onClose: close, databaseId: database.id })}
      {renderEdit({ record: view.mode === "edit" ? view.record : null, onClose: close, databaseId: database.id })}
    </SettingsListPage>
  );
}
