import type { Item } from "@/api/records";
import { Button } from "@/components/ui/button";
import { AssigneeIcon } from "./item-icons";

interface Chip {
  label: string;
  name: string | undefined;
  assignee?: boolean;
}

export function TrackingChips({ item, onEdit }: { item: Item; onEdit: () => void }) {
  const chips: Chip[] = [
    { label: "Status", name: item.status?.name },
    { label: "Condition", name: item.condition?.name },
    { label: "Location", name: item.location?.name },
    { label: "Owner", name: item.owner?.name },
    { label: "Assigned to", name: item.assignee?.name, assignee: true },
  ];
  const shown = chips.filter((chip) => chip.name);
  if (shown.length === 0) return null;
  return (
    <ul aria-label="Tracking" className="flex flex-wrap gap-1.5">
      {shown.map((chip) => (
        <li key={chip.label} className="min-w-0">
          <Button
            variant="outline"
            size="xs"
            onClick={onEdit}
            className="h-auto max-w-full min-h-6 rounded-full py-0.5 font-normal whitespace-normal"
          >
            {chip.assignee ? <AssigneeIcon type={item.assignee?.type ?? null} /> : null}
            <span className="text-muted-foreground">{chip.label}:</span>
            <span className="min-w-0 truncate font-medium">{chip.name}</span>
          </Button>
        </li>
      ))}
    </ul>
  );
}
