import { ownersApi, type Owner } from "@/api/reference-lists";
import { ownerTypeLabel, ownerTypeOptions } from "@/lib/reference-types";
import { counted } from "./settings-list";
import { ownersClient } from "./typed/typed-clients";
import type { TypedListTexts } from "./typed/typed-config";
import { CreateTypedDrawer, EditTypedDrawer } from "./typed/typed-drawers";
import { TypedListPage } from "./typed/typed-list-page";

export const ownerTexts: TypedListTexts<Owner> = {
  noun: "owner",
  namePlaceholder: "Morgan",
  typeOptions: ownerTypeOptions,
  createDescription: "Who should be available as an owner for items?",
  enterName: "Enter an owner name.",
  chooseToUpdate: "Choose an owner to update.",
  chooseToDelete: "Choose an owner to delete.",
  deleteDescription: ({ items_count: n }) =>
    n > 0
      ? `${counted(n, "item is", "items are")} currently assigned to this owner. They'll keep existing but will lose their owner. This can't be undone.`
      : "This can't be undone.",
};

export const ownerRowMeta = (owner: Owner) =>
  `${owner.type ? ownerTypeLabel(owner.type) : "No type"} - ${counted(owner.items_count, "item", "items")}`;

export function OwnersPage() {
  return (
    <TypedListPage
      api={ownersClient}
      listKey="owners"
      title="Owners"
      description="People and groups that can own items in this database."
      noun="owner"
      emptyMessage="No owners yet. Add the first person or group that owns items."
      rowMeta={ownerRowMeta}
      defaults={ownersApi}
      renderCreate={(props) => <CreateOwnerDrawer {...props} />}
      renderEdit={(props) => <EditOwnerDrawer {...props} />}
    />
  );
}

interface DrawerBase {
  onClose: () => void;
  databaseId: number;
}

export function CreateOwnerDrawer(props: DrawerBase & { open: boolean }) {
  return <CreateTypedDrawer api={ownersClient} texts={ownerTexts} listKey="owners" {...props} />;
}

export function EditOwnerDrawer(props: DrawerBase & { record: Owner | null }) {
  return <EditTypedDrawer api={ownersClient} texts={ownerTexts} listKey="owners" {...props} />;
}
