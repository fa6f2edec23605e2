import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import type { EntityRef } from "@/api/records";
import { DatePicker } from "./date-picker";
import { EntityPicker } from "./entity-picker";
import { SuggestInput } from "./suggest-input";
import { TagInput } from "./tag-input";

/** Records the keys that reach the document, as an enclosing drawer's Escape handler would see them. */
function documentKeys() {
  const keys: string[] = [];
  const listener = (event: KeyboardEvent) => keys.push(event.key);
  document.addEventListener("keydown", listener);
  return { keys, stop: () => document.removeEventListener("keydown", listener) };
}

const optionNames = () => screen.queryAllByRole("option").map((option) => option.textContent);

function Suggest({ options, initial = "" }: { options: string[]; initial?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <SuggestInput label="Publisher" value={value} onChange={setValue} options={options} />
      <output>{value}</output>
    </>
  );
}

describe("SuggestInput", () => {
  const ten = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa"];

  it("opens with six options on ArrowDown and every match while filtering", async () => {
    const user = userEvent.setup();
    render(<Suggest options={ten} />);
    await user.click(screen.getByRole("combobox", { name: "Publisher" }));
    await user.keyboard("{ArrowDown}");
    expect(optionNames()).toEqual(ten.slice(0, 6));
    await user.keyboard("ta");
    expect(optionNames()).toEqual(["Beta", "Delta", "Zeta", "Eta", "Theta", "Iota", 'Use "ta"']);
  });

  it("chooses the active entry with Enter, which no form sees", async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn((event: React.FormEvent) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Suggest options={ten} />
      </form>,
    );
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("ta{ArrowDown}{ArrowDown}{Enter}");
    expect(document.querySelector("output")).toHaveTextContent("Zeta");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onSubmit).not.toHaveBeenCalled();
    await user.keyboard("{Enter}");
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it("shows the empty text without options and offer, and a toggle named after the label", async () => {
    const user = userEvent.setup();
    render(<Suggest options={[]} />);
    await user.click(screen.getByRole("button", { name: "Toggle Publisher suggestions" }));
    expect(screen.getByText("No suggestions yet.")).toBeInTheDocument();
    expect(screen.getByRole("combobox")).toHaveFocus();
  });

  it("consumes Escape while open and lets it pass while closed", async () => {
    const user = userEvent.setup();
    render(<Suggest options={ten} />);
    const recorder = documentKeys();
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("{ArrowDown}{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(recorder.keys).not.toContain("Escape");
    await user.keyboard("{Escape}");
    expect(recorder.keys).toContain("Escape");
    recorder.stop();
  });
});

function Picker({ initial, onValue }: { initial: EntityRef; onValue?: (value: EntityRef) => void }) {
  const [value, setValue] = useState<EntityRef>(initial);
  const options = [
    { id: 1, name: "Garage" },
    { id: 2, name: "Attic" },
  ];
  return (
    <EntityPicker
      label="Location"
      options={options}
      value={value}
      onChange={(next) => {
        setValue(next);
        onValue?.(next);
      }}
    />
  );
}

describe("EntityPicker", () => {
  it("clears the value at the first typed character and shows the value's text again on Escape", async () => {
    const user = userEvent.setup();
    const onValue = vi.fn();
    render(<Picker initial={{ id: 1 }} onValue={onValue} />);
    const field = screen.getByRole("combobox", { name: "Location" });
    expect(field).toHaveValue("Garage");
    await user.click(field);
    await user.keyboard("x");
    expect(onValue).toHaveBeenLastCalledWith(null);
    expect(field).toHaveValue("Garagex");
    await user.keyboard("{Escape}");
    // The field never shows a name the value does not hold.
    expect(field).toHaveValue("");
    expect(onValue).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Enter chooses the offer", "Shed{Enter}", { name: "Shed" }],
    ["Enter chooses the active option", "a{ArrowDown}{Enter}", { id: 2 }],
    ["Tab chooses an option", "att{Tab}", { id: 2 }],
  ])("%s", async (_name, keys, expected) => {
    const user = userEvent.setup();
    const onValue = vi.fn();
    render(<Picker initial={null} onValue={onValue} />);
    await user.click(screen.getByRole("combobox"));
    await user.keyboard(keys);
    expect(onValue).toHaveBeenLastCalledWith(expected);
  });

  it("never chooses the offer by Tab", async () => {
    const user = userEvent.setup();
    const onValue = vi.fn();
    render(<Picker initial={null} onValue={onValue} />);
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("Shed{Tab}");
    expect(onValue).not.toHaveBeenCalled();
  });

  it("marks a consumed Enter as handled for the listeners around it", async () => {
    const user = userEvent.setup();
    const seen: boolean[] = [];
    render(
      <div onKeyDown={(event) => event.key === "Enter" && seen.push(event.defaultPrevented)}>
        <Picker initial={null} />
      </div>,
    );
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("{ArrowDown}{Enter}{Enter}");
    expect(seen).toEqual([true, false]);
  });

  it("clears with its clear button and opens the list", async () => {
    const user = userEvent.setup();
    const onValue = vi.fn();
    render(<Picker initial={{ id: 2 }} onValue={onValue} />);
    await user.click(screen.getByRole("button", { name: "Clear Location" }));
    expect(onValue).toHaveBeenCalledWith(null);
    expect(screen.getByRole("combobox")).toHaveValue("");
    expect(screen.getByRole("combobox")).toHaveFocus();
    expect(optionNames()).toEqual(["Garage", "Attic"]);
  });

  it("offers a new name when no option matches", async () => {
    const user = userEvent.setup();
    render(<Picker initial={null} />);
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("Garage");
    await user.keyboard("s");
    expect(optionNames()).toEqual(['Add "Garages"']);
  });
});

function Tags({ allowCreate = true }: { allowCreate?: boolean }) {
  const [names, setNames] = useState<string[]>([]);
  return (
    <>
      <TagInput
        label="Tags"
        selectedNames={names}
        onChange={setNames}
        options={[
          { id: 1, name: "garage" },
          { id: 2, name: "fragile" },
        ]}
        placeholder="Add tags"
        allowCreate={allowCreate}
      />
      <output>{names.join("|")}</output>
    </>
  );
}

describe("TagInput", () => {
  it("adds an existing tag as the tag writes it", async () => {
    const user = userEvent.setup();
    render(<Tags />);
    await user.click(screen.getByRole("combobox", { name: "Tags" }));
    await user.keyboard("Garage{Enter}");
    expect(document.querySelector("output")).toHaveTextContent(/^garage$/);
    expect(screen.getByRole("combobox")).toHaveValue("");
  });

  it.each([
    ["an empty field lets the form submit", "{Enter}", 1, ""],
    ["an invalid name is consumed and not added", "---{Enter}", 0, ""],
    ["a new name is added and consumed", "new  one{Enter}", 0, "new one"],
  ])("Enter: %s", async (_name, keys, submits, chosen) => {
    const user = userEvent.setup();
    const onSubmit = vi.fn((event: React.FormEvent) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Tags />
      </form>,
    );
    await user.click(screen.getByRole("combobox"));
    await user.keyboard(keys);
    expect(onSubmit).toHaveBeenCalledTimes(submits);
    expect(document.querySelector("output")!.textContent).toBe(chosen);
  });

  it("shows the rule of an invalid name under the box, and removes the last name by Backspace", async () => {
    const user = userEvent.setup();
    render(<Tags />);
    await user.click(screen.getByRole("combobox"));
    await user.keyboard(`${"a".repeat(51)}`);
    expect(screen.getByText("Tags must be 50 characters or fewer.")).toBeInTheDocument();
    await user.keyboard("{Backspace}{Enter}fragile{Enter}");
    expect(document.querySelector("output")!.textContent).toBe(`${"a".repeat(50)}|fragile`);
    await user.keyboard("{Backspace}");
    expect(document.querySelector("output")!.textContent).toBe("a".repeat(50));
    await user.click(screen.getByRole("button", { name: `Remove ${"a".repeat(50)}` }));
    expect(document.querySelector("output")!.textContent).toBe("");
  });

  it("offers nothing new without creation", async () => {
    const user = userEvent.setup();
    render(<Tags allowCreate={false} />);
    await user.click(screen.getByRole("combobox"));
    await user.keyboard("zzz");
    expect(screen.getByText("No matching tags.")).toBeInTheDocument();
  });
});

function Dates({ initial = "" }: { initial?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <DatePicker value={value} onChange={setValue} />
      <output>{value}</output>
    </>
  );
}

describe("DatePicker", () => {
  it.each([
    ["a real date is set", "2024-02-29{Enter}", "2024-02-29", false],
    ["a date that does not exist is ignored", "2023-02-29{Enter}", "2021-05-03", true],
    ["a short form is ignored", "2024-2-9{Enter}", "2021-05-03", true],
    ["an empty text clears", "{Enter}", "", false],
  ])("typed text: %s", async (_name, keys, expected, stillOpen) => {
    const user = userEvent.setup();
    render(<Dates initial="2021-05-03" />);
    await user.click(screen.getByRole("button", { name: /2021/ }));
    const typed = screen.getByRole("textbox", { name: "Date" });
    expect(typed).toHaveFocus();
    await user.clear(typed);
    await user.keyboard(keys);
    expect(document.querySelector("output")!.textContent).toBe(expected);
    expect(screen.queryByRole("dialog", { name: "Choose date" }) !== null).toBe(stillOpen);
  });

  it("keeps Enter and Escape inside the open calendar", async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn((event: React.FormEvent) => event.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Dates />
      </form>,
    );
    const recorder = documentKeys();
    await user.click(screen.getByRole("button", { name: "Select date" }));
    await user.keyboard("nonsense{Enter}");
    await user.click(screen.getByRole("spinbutton", { name: "Year" }));
    await user.keyboard("{Enter}{Escape}");
    expect(onSubmit).not.toHaveBeenCalled();
    expect(recorder.keys.filter((key) => key === "Enter" || key === "Escape")).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "Select date" })).toHaveFocus();
    recorder.stop();
  });

  it("moves the visible month by its year field only for years 1 to 9999, and chooses from the grid", async () => {
    const user = userEvent.setup();
    render(<Dates initial="2024-04-10" />);
    await user.click(screen.getByRole("button", { name: /2024/ }));
    const grid = screen.getByRole("grid");
    expect(grid).toHaveAccessibleName(/2024/);
    expect(within(grid).getAllByRole("gridcell")[0]).toHaveTextContent("1");
    const year = screen.getByRole("spinbutton", { name: "Year" });
    await user.clear(year);
    await user.type(year, "10000");
    expect(screen.getByRole("grid")).toHaveAccessibleName(/1000$/);
    await user.clear(year);
    await user.type(year, "2030");
    expect(screen.getByRole("grid")).toHaveAccessibleName(/2030$/);
    await user.selectOptions(screen.getByRole("combobox", { name: "Month" }), "0");
    await act(async () => {
      await user.click(within(screen.getByRole("grid")).getAllByRole("gridcell")[1]!);
    });
    expect(document.querySelector("output")!.textContent).toBe("2030-01-01");
  });

  it("clears with Clear, offered only while a value is set", async () => {
    const user = userEvent.setup();
    render(<Dates initial="2024-04-10" />);
    await user.click(screen.getByRole("button", { name: /2024/ }));
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(document.querySelector("output")!.textContent).toBe("");
    await user.click(screen.getByRole("button", { name: "Select date" }));
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });
});

it("links a tag chip only without a remove button", () => {
  render(
    <MemoryRouter>
      <TagInput label="Tags" selectedNames={["garage"]} onChange={() => {}} options={[{ id: 1, name: "garage" }]} />
    </MemoryRouter>,
  );
  expect(screen.queryByRole("link")).toBeNull();
});

describe("the focus after a choice", () => {
  const pickers = [
    ["EntityPicker", () => <Picker initial={null} />, "Location", "a{ArrowDown}{Enter}"],
    ["SuggestInput", () => <Suggest options={["Alpha", "Beta"]} />, "Publisher", "be{ArrowDown}{Enter}"],
    ["TagInput", () => <Tags />, "Tags", "Garage{Enter}"],
  ] as const;

  /** Holds the frames the picker asks for, so a test decides what happens before they run. */
  function heldFrames() {
    const frames: FrameRequestCallback[] = [];
    const spy = vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    return {
      run: () => act(() => frames.splice(0).forEach((frame) => frame(0))),
      restore: () => spy.mockRestore(),
    };
  }

  it.each(pickers)("%s: a field the user moved on to before the next frame keeps the focus", async (_name, Render, label, keys) => {
    const user = userEvent.setup();
    const frames = heldFrames();
    render(
      <>
        <Render />
        <input aria-label="Next field" />
      </>,
    );
    await user.click(screen.getByRole("combobox", { name: label }));
    await user.keyboard(keys);
    const next = screen.getByRole("textbox", { name: "Next field" });
    await user.click(next);
    frames.run();
    frames.restore();
    expect(next).toHaveFocus();
  });

  it.each(pickers)("%s: a focus left nowhere comes back to the field", async (_name, Render, label, keys) => {
    const user = userEvent.setup();
    const frames = heldFrames();
    render(<Render />);
    const field = screen.getByRole("combobox", { name: label });
    await user.click(field);
    await user.keyboard(keys);
    field.blur();
    frames.run();
    frames.restore();
    expect(field).toHaveFocus();
  });
});
