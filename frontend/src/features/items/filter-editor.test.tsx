import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { FilterCondition } from "@/api/records";
import { FilterFieldPicker } from "./filter-field-picker";
import { ItemFilterDrawer } from "./item-filter-drawer";
import { EMPTY_LOOKUP_LISTS, buildFieldCatalogue } from "./search-model";

const books = { id: "book", name: "Books", fields: [{ name: "author", label: "Author", type: "string" }] };
const catalogue = buildFieldCatalogue([books]);

function Picker({ onChange }: { onChange: (filter: FilterCondition) => void }) {
  const [filter, setFilter] = useState<FilterCondition>({ field: "name", operator: "contains", value: "x" });
  return (
    <FilterFieldPicker
      filter={filter}
      catalogue={catalogue}
      categories={[books]}
      onChange={(next) => {
        setFilter(next);
        onChange(next);
      }}
    />
  );
}

const activeOption = () => {
  const id = screen.getByRole("textbox", { name: "Search fields" }).getAttribute("aria-activedescendant");
  return id ? document.getElementById(id)?.textContent : null;
};

describe("the field picker's keys", () => {
  it("opens on a typed letter with it as the search, and moves without wrapping", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Picker onChange={onChange} />);
    screen.getByRole("button", { name: "Field" }).focus();
    await user.keyboard("w");
    const search = await screen.findByRole("textbox", { name: "Search fields" });
    await waitFor(() => expect(search).toHaveFocus());
    expect(search).toHaveValue("w");
    expect(activeOption()).toBe("Owner");
    await user.keyboard("arranty");
    expect(activeOption()).toBe("Warranty status");
    await user.keyboard("{ArrowUp}");
    expect(activeOption()).toBe("Warranty status");
    await user.keyboard("{End}");
    expect(activeOption()).toBe("Warranty cost");
    await user.keyboard("{ArrowDown}{Home}{ArrowDown}{Enter}");
    expect(onChange).toHaveBeenLastCalledWith({ field: "warranty_expires_on", operator: "equals", value: "" });
  });

  it("starts on the current field, finds properties by their category, and chooses nothing without matches", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Picker onChange={onChange} />);
    screen.getByRole("button", { name: "Field" }).focus();
    await user.keyboard("{ArrowDown}");
    await screen.findByRole("textbox", { name: "Search fields" });
    expect(activeOption()).toBe("Name");
    expect(screen.getByRole("option", { name: "Name" })).toHaveAttribute("aria-selected", "true");
    await user.keyboard("books");
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Author"]);
    await user.keyboard("{Control>}a{/Control}zzz");
    expect(screen.getByText("No fields match.")).toBeInTheDocument();
    await user.keyboard("{Enter}");
    expect(onChange).not.toHaveBeenCalled();
  });
});

function Drawer({ applied, onApply }: { applied: FilterCondition[]; onApply: (filters: FilterCondition[]) => void }) {
  const [open, setOpen] = useState(true);
  return <ItemFilterDrawer open={open} onOpenChange={setOpen} appliedFilters={applied} onApply={onApply} {...EMPTY_LOOKUP_LISTS} />;
}

describe("the filter drawer", () => {
  it.each<[string, FilterCondition[], (user: ReturnType<typeof userEvent.setup>) => Promise<void>, FilterCondition[] | null]>([
    ["closing without edits applies nothing", [{ field: "name", operator: "contains", value: "a" }], async () => {}, null],
    ["a blank filter is dropped", [], async (user) => user.click(screen.getByRole("button", { name: "Add filter" })), null],
    [
      "removing the only filter applies the empty list",
      [{ field: "name", operator: "contains", value: "a" }],
      async (user) => user.click(screen.getByRole("button", { name: "Remove filter" })),
      [],
    ],
    [
      "an in filter is sent with its values",
      [],
      async (user) => {
        await user.click(screen.getByRole("button", { name: "Add filter" }));
        await user.selectOptions(screen.getByRole("combobox", { name: "Operator" }), "in");
        await user.type(screen.getByRole("textbox", { name: "Values" }), "a, ,b,");
      },
      [{ field: "name", operator: "in", value: "", values: ["a", "b"] }],
    ],
  ])("%s", async (_name, applied, edit, expected) => {
    const user = userEvent.setup();
    const onApply = vi.fn();
    render(<Drawer applied={applied} onApply={onApply} />);
    await screen.findByRole("dialog", { name: "Item filters" });
    await edit(user);
    await user.click(screen.getByRole("button", { name: "Done" }));
    if (expected === null) expect(onApply).not.toHaveBeenCalled();
    else expect(onApply).toHaveBeenCalledWith(expected);
  });

  it("counts its rows, incomplete ones included", async () => {
    const user = userEvent.setup();
    render(<Drawer applied={[]} onApply={() => {}} />);
    expect(await screen.findAllByText("No filters yet.")).toHaveLength(2);
    await user.click(screen.getByRole("button", { name: "Add filter" }));
    expect(screen.getByText("1 active filter.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Add filter" }));
    expect(screen.getByText("2 active filters.")).toBeInTheDocument();
  });
});
