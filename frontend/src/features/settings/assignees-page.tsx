import type { Assignee } from "@/api/reference-lists";
import { assigneeTypeIcon, assigneeTypeLabel, assigneeTypeOptions } from "@/lib/reference-types";
import { counted } from "./settings-list";
import { assigneesClient } from "./typed/typed-clients";
import type { TypedListTexts } from "./typed/typed-config";
import { CreateTypedDrawer, EditTypedDrawer } from "./typed/typed-drawers";
import { TypedListPage } from "./typed/typed-list-page";

export const assigneeTexts: TypedListTexts<Assignee> = {
  noun: "assignee",
  namePlaceholder: "Kitchen",
  typeOptions: assigneeTypeOptions,
  createDescription: "Who or what can items be assigned to in this database?",
  enterName: "Enter an assignee name.",
  chooseToUpdate: "Choose an assignee to update.",
  chooseToDelete: "Choose an assignee to delete.",
  deleteDescription: ({ items_count: n }) =>
    n > 0
      ? `${counted(n, "item is", "items are")} currently assigned to this assignee. They'll keep existing but will lose their assignment. This can't be undone.`
      : "This can't be undone.",
};

export const assigneeRowMeta = (assignee: Assignee) =>
  `${assignee.type ? assigneeTypeLabel(assignee.type) : "No type"} - ${counted(assignee.items_count, "item", "items")}`;

function AssigneeIcon({ assignee }: { assignee: Assignee }) {
  const Icon = assigneeTypeIcon(assignee.type);
  return (
    <span className="flex size-10 shrink-0 items-center justify-center rounded-lg border bg-muted text-muted-foreground">
      <Icon aria-hidden="true" className="size-4.5" />
    </span>
  );
}

export function AssigneesPage() {
  return (
    <TypedListPage
      api={assigneesClient}
      listKey="assignees"
      title="Assignees"
      description="People, rooms, roles, or other things items can be assigned to."
      noun="assignee"
      emptyMessage="No assignees yet. Add the first person, room, or role items can be assigned to."
      rowMeta={assigneeRowMeta}
      rowLeading={(assignee) => <AssigneeIcon assignee={assignee} />}
      renderCreate={(props) => <CreateAssigneeDrawer {...props} />}
      renderEdit={(props) => <EditAssigneeDrawer {...props} />}
    />
  );
}

interface DrawerBase {
  onClose: () => void;
  databaseId: number;
}

export function CreateAssigneeDrawer(props: DrawerBase & { open: boolean }) {
  return <CreateTypedDrawer api={assigneesClient} texts={assigneeTexts} listKey="assignees" {...props} />;
}

export function EditAssigneeDrawer(props: DrawerBase & { record: Assignee | null }) {
  return <EditTypedDrawer api={assigneesClient} texts={assigneeTexts} listKey="assignees" {...props} />;
}
