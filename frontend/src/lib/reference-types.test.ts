import { describe, expect, it } from "vitest";
import { Briefcase, Building2, CircleHelp, User } from "lucide-react";
import { assigneeTypeIcon, assigneeTypeLabel, ownerTypeLabel, sourceTypeLabel } from "./reference-types";

describe("reference type labels", () => {
  it.each([
    [ownerTypeLabel, "joint_ownership", "Joint ownership"],
    [ownerTypeLabel, "self", "Self"],
    [sourceTypeLabel, "ecommerce_store", "E-commerce store"],
    [assigneeTypeLabel, "room", "Room"],
    [ownerTypeLabel, "cousin", "cousin"],
    [sourceTypeLabel, "auction", "auction"],
    [assigneeTypeLabel, "team", "team"],
  ])("%o of %s is %s", (label, value, text) => {
    expect(label(value)).toBe(text);
  });

  it.each([
    ["person", User],
    ["room", Building2],
    ["role", Briefcase],
    ["other", CircleHelp],
    ["team", CircleHelp],
    [null, CircleHelp],
    ["toString", CircleHelp],
  ])("the icon of %s", (value, icon) => {
    expect(assigneeTypeIcon(value)).toBe(icon);
  });
});
