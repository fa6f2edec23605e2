import { Briefcase, Building2, CircleHelp, User, type LucideIcon } from "lucide-react";
import type { AssigneeType, OwnerType, SourceType } from "@/api/reference-lists";

export interface TypeOption<T extends string> {
  value: T;
  label: string;
}

export const ownerTypeOptions: readonly TypeOption<OwnerType>[] = [
  { value: "self", label: "Self" },
  { value: "partner", label: "Partner" },
  { value: "child", label: "Child" },
  { value: "parent", label: "Parent" },
  { value: "employer", label: "Employer" },
  { value: "joint_ownership", label: "Joint ownership" },
];

export const sourceTypeOptions: readonly TypeOption<SourceType>[] = [
  { value: "retail_store", label: "Retail store" },
  { value: "ecommerce_store", label: "E-commerce store" },
  { value: "family", label: "Family" },
  { value: "friend", label: "Friend" },
];

export const assigneeTypeOptions: readonly TypeOption<AssigneeType>[] = [
  { value: "person", label: "Person" },
  { value: "room", label: "Room" },
  { value: "role", label: "Role" },
  { value: "other", label: "Other" },
];

function labelIn<T extends string>(options: readonly TypeOption<T>[], value: string): string {
  return options.find((option) => option.value === value)?.label ?? value;
}

/** The label of a type value, or the value itself when it is not one of the list. */
export const ownerTypeLabel = (value: string): string => labelIn(ownerTypeOptions, value);
export const sourceTypeLabel = (value: string): string => labelIn(sourceTypeOptions, value);
export const assigneeTypeLabel = (value: string): string => labelIn(assigneeTypeOptions, value);

const assigneeIcons: Record<AssigneeType, LucideIcon> = {
  person: User,
  room: Building2,
  role: Briefcase,
  other: CircleHelp,
};

/** The icon of an assignee type; no type, or one outside the four, gives the icon of "other". */
export function assigneeTypeIcon(value: string | null | undefined): LucideIcon {
  return value != null && Object.prototype.hasOwnProperty.call(assigneeIcons, value)
    ? assigneeIcons[value as AssigneeType]
    : assigneeIcons.other;
}
