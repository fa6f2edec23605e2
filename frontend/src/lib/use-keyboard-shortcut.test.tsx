import { describe, expect, it, vi } from "vitest";
import { fireEvent, render } from "@testing-library/react";
import { useKeyboardShortcut, type KeyboardShortcutOptions } from "./use-keyboard-shortcut";

function Harness({ shortcut, handler, options }: { shortcut: string; handler: () => void; options?: KeyboardShortcutOptions }) {
  useKeyboardShortcut(shortcut, handler, options);
  return (
    <>
      <input aria-label="field" />
      <input type="checkbox" aria-label="box" />
      <textarea aria-label="notes" />
      <select aria-label="choice" />
      <div aria-label="editor" contentEditable suppressContentEditableWarning />
      <button type="button">button</button>
    </>
  );
}

type Press = { key: string; code?: string; shiftKey?: boolean; metaKey?: boolean; ctrlKey?: boolean; altKey?: boolean };

describe("useKeyboardShortcut", () => {
  it.each<[string, string, KeyboardShortcutOptions | undefined, Press, string, boolean]>([
    ["Shift+L for l with shift", "l", { shift: true }, { key: "L", shiftKey: true }, "body", true],
    ["l without Shift for l with shift", "l", { shift: true }, { key: "l" }, "body", false],
    ["Cmd+Shift+L", "l", { shift: true }, { key: "L", shiftKey: true, metaKey: true }, "body", false],
    ["Ctrl+L", "l", {}, { key: "l", ctrlKey: true }, "body", false],
    ["Alt+L", "l", {}, { key: "l", altKey: true }, "body", false],
    ["Shift+L in a text field", "l", { shift: true }, { key: "L", shiftKey: true }, "field", false],
    ["n in a textarea", "n", {}, { key: "n" }, "notes", false],
    ["n in a select", "n", {}, { key: "n" }, "choice", false],
    ["n on a checkbox", "n", {}, { key: "n" }, "box", false],
    ["n in editable content", "n", {}, { key: "n" }, "editor", false],
    ["n on a button", "n", {}, { key: "n" }, "button", true],
    ["Shift+1 producing ! for 1 with shift", "1", { shift: true }, { key: "!", code: "Digit1", shiftKey: true }, "body", true],
    ["? with Shift for ? without shift option", "?", undefined, { key: "?", shiftKey: true }, "body", true],
    ["? without Shift for ? without shift option", "?", undefined, { key: "?" }, "body", true],
    ["n while disabled", "n", { disabled: true }, { key: "n" }, "body", false],
  ])("%s", (_name, shortcut, options, press, where, fires) => {
    const handler = vi.fn();
    const view = render(<Harness shortcut={shortcut} handler={handler} options={options} />);
    const target =
      where === "body"
        ? document.body
        : where === "button"
          ? view.getByRole("button")
          : view.getByLabelText(where);
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...press });
    fireEvent(target, event);
    expect(handler).toHaveBeenCalledTimes(fires ? 1 : 0);
    expect(event.defaultPrevented).toBe(fires);
  });

  it("hears a capturing shortcut before a handler that stops the key, and keeps it from that handler", () => {
    const handler = vi.fn();
    const menu = vi.fn((event: Event) => event.stopPropagation());
    const view = render(<Harness shortcut="d" handler={handler} options={{ shift: true, capture: true }} />);
    const button = view.getByRole("button");
    button.addEventListener("keydown", menu);
    fireEvent.keyDown(button, { key: "D", shiftKey: true });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(menu).not.toHaveBeenCalled();
    // Other keys still reach the menu.
    fireEvent.keyDown(button, { key: "d" });
    expect(menu).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it("stops listening when unmounted and uses the handler given last", () => {
    const first = vi.fn();
    const second = vi.fn();
    const view = render(<Harness shortcut="n" handler={first} />);
    view.rerender(<Harness shortcut="n" handler={second} />);
    fireEvent.keyDown(document.body, { key: "n" });
    view.unmount();
    fireEvent.keyDown(document.body, { key: "n" });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
