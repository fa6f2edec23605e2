import { assigneeTypeIcon } from "@/lib/reference-types";

export function AssigneeIcon({ type }: { type: string | null }) {
  const Icon = assigneeTypeIcon(type);
  return <Icon aria-hidden="true" className="size-3.5" />;
}
