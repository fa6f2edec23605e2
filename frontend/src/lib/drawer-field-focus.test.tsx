import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useRef } from "react";
import { createPortal } from "react-dom";
import { useFieldFocus } from "@/features/settings/use-field-focus";
import { useDrawerAutofocus } from "@/features/item-details/editors/use-drawer-autofocus";
import { EntityPicker } from "@/components/inputs/entity-picker";

// What sits around a drawer's form: its footer, a confirmation opened above it, the page behind.
function Around() {
  return (
    <>
      <button type="button">Delete</button>
      {createPortal(
        <>
          <div data-slot="alert-dialog-content" role="alertdialog">
            <button type="button">Confirm</button>
          </div>
          <button type="button">Menu trigger</button>
        </>,
        document.body,
      )}
    </>
  );
}

function SettingsForm() {
  const first = useRef<HTMLInputElement>(null);
  useFieldFocus(first, true);
  return (
    <div tabIndex={-1} data-testid="panel" data-slot="drawer-panel">
      <form>
        <input ref={first} aria-label="first" />
        <input aria-label="second" />
      </form>
      <Around />
    </div>
  );
}

function EditorForm() {
  const form = useDrawerAutofocus<HTMLFormElement>(true);
  return (
    <div tabIndex={-1} data-testid="panel" data-slot="drawer-panel">
      <form ref={form}>
        <input aria-label="first" />
        <input aria-label="second" />
      </form>
      <Around />
    </div>
  );
}

// A picker that appears with the focus, as an identifier row added with `n` does.
function PickerRow() {
  return (
    <div tabIndex={-1} data-testid="panel" data-slot="drawer-panel">
      <form>
        <EntityPicker label="first" hideLabel options={[]} value={null} onChange={() => undefined} autoFocus />
        <input aria-label="second" />
      </form>
      <Around />
    </div>
  );
}

afterEach(() => vi.useRealTimers());

// jsdom has no layout, so the editor hook's visibility test is given boxes.
const withBoxes = () => vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([{}] as unknown as DOMRectList);

describe.each([
  ["useFieldFocus", SettingsForm],
  ["useDrawerAutofocus", EditorForm],
  ["EntityPicker's autoFocus", PickerRow],
])("%s", (_name, Form) => {
  it.each([
    ["the drawer's own panel", "panel", "first"],
    ["another field of the form", "second", "second"],
    ["a button of the drawer's footer", "Delete", "Delete"],
    ["a confirmation opened above the drawer", "Confirm", "Confirm"],
    ["the page behind (a menu handing it back)", "Menu trigger", "first"],
  ])("with the focus moved to %s before the second try, leaves it on %s", (_what, movedTo, expected) => {
    vi.useFakeTimers();
    const boxes = withBoxes();
    try {
      const { getByLabelText, getByRole, getByTestId, queryByLabelText } = render(<Form />);
      act(() => vi.advanceTimersByTime(20));
      expect(document.activeElement).toBe(getByLabelText("first"));
      const target = (name: string) =>
        name === "panel" ? getByTestId("panel") : (queryByLabelText(name) ?? getByRole("button", { name }));
      target(movedTo).focus();
      act(() => vi.advanceTimersByTime(300));
      expect(document.activeElement).toBe(target(expected));
    } finally {
      boxes.mockRestore();
    }
  });
});

describe("a field drawn some frames after the opening", () => {
  // As a drawer draws it on a busy machine: its panel a render after the opening, past both tries'
  // times counted from the opening.
  function LateForm({ drawn }: { drawn: boolean }) {
    const first = useRef<HTMLInputElement>(null);
    useFieldFocus(first, true);
    return (
      <div tabIndex={-1} data-slot="drawer-panel">
        <form>{drawn ? <input ref={first} aria-label="first" /> : null}</form>
      </div>
    );
  }

  it("takes the focus once it is there, and keeps it through the second try", () => {
    vi.useFakeTimers();
    const { getByLabelText, rerender } = render(<LateForm drawn={false} />);
    act(() => vi.advanceTimersByTime(300));
    rerender(<LateForm drawn />);
    act(() => vi.advanceTimersByTime(20));
    expect(document.activeElement).toBe(getByLabelText("first"));
    act(() => vi.advanceTimersByTime(300));
    expect(document.activeElement).toBe(getByLabelText("first"));
  });
});

