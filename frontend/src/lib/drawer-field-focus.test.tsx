import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useRef } from "react";
import { useFieldFocus } from "@/features/settings/use-field-focus";
import { useDrawerAutofocus } from "@/features/item-details/editors/use-drawer-autofocus";
import { EntityPicker } from "@/components/inputs/entity-picker";

function SettingsForm() {
  const first = useRef<HTMLInputElement>(null);
  useFieldFocus(first, true);
  return (
    <div tabIndex={-1} data-testid="panel">
      <form>
        <input ref={first} aria-label="first" />
        <input aria-label="second" />
      </form>
    </div>
  );
}

function EditorForm() {
  const form = useDrawerAutofocus<HTMLFormElement>(true);
  return (
    <div tabIndex={-1} data-testid="panel">
      <form ref={form}>
        <input aria-label="first" />
        <input aria-label="second" />
      </form>
    </div>
  );
}

// A picker that appears with the focus, as an identifier row added with `n` does.
function PickerRow() {
  return (
    <div tabIndex={-1} data-testid="panel">
      <form>
        <EntityPicker label="first" hideLabel options={[]} value={null} onChange={() => undefined} autoFocus />
        <input aria-label="second" />
      </form>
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
  ])("with the focus moved to %s before the second try, leaves it on %s", (_what, movedTo, expected) => {
    vi.useFakeTimers();
    const boxes = withBoxes();
    try {
      const { getByLabelText, getByTestId } = render(<Form />);
      act(() => vi.advanceTimersByTime(20));
      expect(document.activeElement).toBe(getByLabelText("first"));
      (movedTo === "panel" ? getByTestId("panel") : getByLabelText(movedTo)).focus();
      act(() => vi.advanceTimersByTime(300));
      expect(document.activeElement).toBe(getByLabelText(expected));
    } finally {
      boxes.mockRestore();
    }
  });
});
