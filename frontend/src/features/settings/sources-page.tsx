import { useEffect } from "react";
import type { Source } from "@/api/reference-lists";
import { sourceTypeLabel, sourceTypeOptions } from "@/lib/reference-types";
import { counted } from "./settings-list";
import { SourceLogo } from "./sources/source-logo";
import { SourceLogoField } from "./sources/source-logo-field";
import { logoExtension, useLogoUpload, useRemovalMark } from "./sources/use-logo-upload";
import { sourcesClient } from "./typed/typed-clients";
import type { TypedListTexts } from "./typed/typed-config";
import { CreateTypedDrawer, EditTypedDrawer } from "./typed/typed-drawers";
import { TypedListPage } from "./typed/typed-list-page";

export const sourceTexts: TypedListTexts<Source> = {
  noun: "source",
  namePlaceholder: "Local bookshop",
  typeOptions: sourceTypeOptions,
  createDescription: "Where did items in this database come from?",
  enterName: "Enter a source name.",
  chooseToUpdate: "Choose a source to update.",
  chooseToDelete: "Choose a source to delete.",
  deleteDescription: ({ acquisitions_count: n }) =>
    n > 0
      ? `${counted(n, "acquisition is", "acquisitions are")} currently assigned to this source. They'll keep existing but will lose their source. This can't be undone.`
      : "This can't be undone.",
};

export const sourceRowMeta = (source: Source) =>
  `${source.type ? sourceTypeLabel(source.type) : "No type"} - ${counted(source.acquisitions_count, "acquisition", "acquisitions")}`;

export function SourcesPage() {
  return (
    <TypedListPage
      api={sourcesClient}
      listKey="sources"
      title="Sources"
      description="Places and people items were acquired from, with optional logos for stores and services."
      noun="source"
      emptyMessage="No sources yet. Add the first shop, person, or service you acquire items from."
      rowMeta={sourceRowMeta}
      rowLeading={(source) => <SourceLogo source={source} />}
      renderCreate={(props) => <CreateSourceDrawer {...props} />}
      renderEdit={(props) => <EditSourceDrawer {...props} />}
    />
  );
}

interface DrawerBase {
  onClose: () => void;
  databaseId: number;
}

export function CreateSourceDrawer({ open, onClose, databaseId }: DrawerBase & { open: boolean }) {
  const upload = useLogoUpload(databaseId);
  const { reset } = upload;
  // A new drawer starts without the logo of the last one.
  useEffect(() => {
    if (open) reset();
  }, [open, reset]);
  const fields = (
    <SourceLogoField
      inputId="create-source-logo"
      upload={upload.state}
      onChoose={upload.chooseFile}
      onClear={upload.reset}
      onRetry={upload.retry}
    />
  );
  return (
    <CreateTypedDrawer
      api={sourcesClient}
      texts={sourceTexts}
      listKey="sources"
      open={open}
      onClose={onClose}
      databaseId={databaseId}
      extension={logoExtension(upload, fields, false)}
    />
  );
}

export function EditSourceDrawer({ record, onClose, databaseId }: DrawerBase & { record: Source | null }) {
  const upload = useLogoUpload(databaseId);
  const removal = useRemovalMark(upload);
  const fields = (
    <SourceLogoField
      inputId="edit-source-logo"
      upload={upload.state}
      currentUrl={record?.logo_url ?? null}
      removeMarked={removal.marked}
      onMarkRemove={removal.mark}
      onChoose={removal.choose}
      onClear={upload.reset}
      onRetry={upload.retry}
    />
  );
  return (
    <EditTypedDrawer
      api={sourcesClient}
      texts={sourceTexts}
      listKey="sources"
      record={record}
      onClose={onClose}
      databaseId={databaseId}
      extension={logoExtension(upload, fields, removal.marked)}
      onRecordChange={() => {
        upload.reset();
        removal.clearMark();
      }}
    />
  );
}
