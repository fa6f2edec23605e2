// Icons of the item screens. The category and assignee icons are stand-ins until the shared inputs
// module provides them.
import { Box, CircleUser, DoorOpen, Shapes, BriefcaseBusiness, type LucideIcon } from "lucide-react";
import type { Category } from "@/api";

export function categoryIcon(_category: Pick<Category, "id" | "icon"> | null): LucideIcon {
  return Box;
}

const assigneeIcons: Record<string, LucideIcon> = {
  person: CircleUser,
  room: DoorOpen,
  role: BriefcaseBusiness,
  other: Shapes,
};

export function AssigneeIcon({ type }: { type: string | null }) {
  const Icon = assigneeIcons[type ?? ""] ?? Shapes;
  return <Icon aria-hidden="true" className="size-3.5" />;
}
