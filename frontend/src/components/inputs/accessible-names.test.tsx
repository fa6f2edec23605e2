import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { FilterCondition } from "@/api/records";
import { FilterValueEditor } from "@/features/items/filter-value-editor";
import { EMPTY_LOOKUP_LISTS, FIXED_FIELD_OPTIONS } from "@/features/items/search-model";
import { CategoryFieldInput } from "./category-field-input";

const created = FIXED_FIELD_OPTIONS.find((option) => option.value === "created_at")!;

describe("accessible names of field inputs", () => {
  it("names a yes/no property's box by its field and keeps the visible Yes", async () => {
    const changes: string[] = [];
    render(
      <CategoryFieldInput
        field={{ name: "signed", label: "Signed copy", type: "boolean" }}
        value=""
        suggestedValues={[]}
        onChange={(value) => changes.push(value)}
      />,
    );
    expect(screen.getByRole("checkbox", { name: "Signed copy" })).not.toBeChecked();
    expect(screen.getByText("Yes")).toBeVisible();
    await userEvent.click(screen.getByText("Yes"));
    expect(changes).toEqual(["true"]);
  });

  it.each([
    ["equals", { field: "created_at", operator: "equals" }, ["Value"]],
    ["between", { field: "created_at", operator: "between", values: [] }, ["From", "To"]],
    ["between, one bound set", { field: "created_at", operator: "between", values: ["2024-05-10", ""] }, [/^From: .*2024/, "To"]],
  ] as [string, FilterCondition, (string | RegExp)[]][])("names the date filter's %s inputs by their bounds alone", (_what, filter, names) => {
    render(<FilterValueEditor filter={filter} option={created} lists={EMPTY_LOOKUP_LISTS} onChange={() => {}} />);
    for (const name of names) expect(screen.getByRole("button", { name })).toBeInTheDocument();
  });
});
