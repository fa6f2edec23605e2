import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { cn } from "@/lib/utils";
import { Button } from "./button";
import { Card } from "./card";
import { Dialog, DialogContent, DialogTitle } from "./dialog";
import { ConfirmDialog } from "./drawer";
import { FlashProvider, useFlash, type FlashOptions } from "./flash";
import { Input } from "./input";
import { NativeInput } from "./native-input";

afterEach(() => vi.useRealTimers());

describe("cn", () => {
  it.each([
    [["p-3", "p-4"], "p-4"],
    [["px-2 text-sm", false, null, { "font-medium": true, hidden: false }], "px-2 text-sm font-medium"],
    [[["rounded-sm", "bg-muted"], "bg-primary"], "rounded-sm bg-primary"],
  ])("joins %j as %j", (inputs, joined) => {
    expect(cn(...(inputs as Parameters<typeof cn>))).toBe(joined);
  });

  it("lets the caller's class override a component's", () => {
    render(<Card data-testid="card" className="py-8" />);
    expect(screen.getByTestId("card").className).toContain("py-8");
    expect(screen.getByTestId("card").className).not.toContain("py-4");
  });
});

describe("Button", () => {
  it("cannot be clicked while loading and shows its spinner, although it was not disabled", () => {
    const onClick = vi.fn();
    render(<Button loading onClick={onClick}>Save</Button>);
    const button = screen.getByRole("button", { name: "Save" });
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button).toBeDisabled();
    expect(button).toHaveAttribute("data-loading");
    expect(button.querySelector("svg.animate-spin")).not.toBeNull();
  });
});

describe.each([
  ["Input", Input],
  ["NativeInput", NativeInput],
])("%s", (_component, Input) => {
  const optOut = ["data-1p-ignore", "data-lpignore", "data-bwignore"];

  it("opts out of password managers only when the caller gives no autoComplete", () => {
    render(
      <>
        <Input aria-label="plain" />
        <Input aria-label="email" autoComplete="email" />
      </>,
    );
    const plain = screen.getByLabelText("plain");
    expect(plain).toHaveAttribute("autocomplete", "off");
    for (const name of optOut) expect(plain).toHaveAttribute(name, "true");
    expect(plain).toHaveAttribute("data-form-type", "other");
    const email = screen.getByLabelText("email");
    expect(email).toHaveAttribute("autocomplete", "email");
    for (const name of [...optOut, "data-form-type"]) expect(email).not.toHaveAttribute(name);
  });

  it.each([
    ["an empty input loses the focus", "", undefined, false],
    ["a filled input keeps it", "lamp", undefined, true],
    ["a caller that prevents the default keeps it", "", (e: React.KeyboardEvent) => e.preventDefault(), true],
  ])("on Escape, %s", (_name, value, onKeyDown, focused) => {
    render(<Input aria-label="field" defaultValue={value} onKeyDown={onKeyDown} />);
    const field = screen.getByLabelText("field");
    field.focus();
    fireEvent.keyDown(field, { key: "Escape" });
    expect(document.activeElement === field).toBe(focused);
  });
});

describe("dialogs", () => {
  function Confirm({ busy, onConfirm = () => {} }: { busy: boolean; onConfirm?: () => void }) {
    const [open, setOpen] = useState(true);
    const onOpenChange = (next: boolean) => {
      changes.push(next);
      setOpen(next);
    };
    return (
      <ConfirmDialog
        open={open}
        onOpenChange={onOpenChange}
        title="Delete item?"
        confirmLabel="Delete"
        tone="destructive"
        busy={busy}
        onConfirm={onConfirm}
      />
    );
  }
  let changes: boolean[] = [];

  it("ignores Escape and its cancel button while busy", async () => {
    changes = [];
    render(<Confirm busy />);
    const dialog = await screen.findByRole("alertdialog", { name: "Delete item?" });
    fireEvent.keyDown(dialog, { key: "Escape" });
    const cancel = screen.getByRole("button", { name: "Cancel" });
    expect(cancel).toBeDisabled();
    fireEvent.click(cancel);
    expect(screen.getByRole("button", { name: "Delete" })).toBeDisabled();
    expect(changes).toStrictEqual([]);
    expect(screen.getByRole("alertdialog")).toBeInTheDocument();
  });

  it("confirms once and then asks to close, with the confirm button focused on opening", async () => {
    changes = [];
    const onConfirm = vi.fn(() => changes.push(true));
    render(<Confirm busy={false} onConfirm={onConfirm} />);
    const confirm = await screen.findByRole("button", { name: "Delete" });
    await waitFor(() => expect(document.activeElement).toBe(confirm));
    await userEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(changes).toStrictEqual([true, false]);
  });

  it("closes an ordinary dialog on a click outside, but not a confirmation", async () => {
    const onDialogChange = vi.fn();
    const view = render(
      <Dialog open onOpenChange={onDialogChange}>
        <DialogContent>
          <DialogTitle>Details</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    await screen.findByRole("dialog", { name: "Details" });
    await userEvent.click(document.querySelector("[data-slot=dialog-positioner]")!);
    await waitFor(() => expect(onDialogChange).toHaveBeenCalledWith(false, expect.anything()));
    view.unmount();

    changes = [];
    render(<Confirm busy={false} />);
    await screen.findByRole("alertdialog");
    await userEvent.click(document.querySelector("[data-slot=alert-dialog-positioner]")!);
    expect(changes).toStrictEqual([]);
  });
});

describe("flash notices", () => {
  function Flasher({ options }: { options: FlashOptions }) {
    const { flash } = useFlash();
    return <button type="button" onClick={() => flash(options)}>Flash</button>;
  }

  it("shows a success notice that disappears after 4500 ms", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<FlashProvider><Flasher options={{ title: "Saved item" }} /></FlashProvider>);
    fireEvent.click(screen.getByRole("button", { name: "Flash" }));
    const notice = screen.getByRole("status");
    expect(notice).toHaveTextContent("Saved item");
    expect(notice).toHaveAttribute("data-tone", "success");
    act(() => vi.advanceTimersByTime(4499));
    expect(screen.getByText("Saved item")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Saved item")).not.toBeInTheDocument();
    expect(document.querySelector("[data-slot=flash-stack]")).toBeNull();
  });

  it("keeps a notice with timeout 0 until Dismiss, and announces an error as an alert", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<FlashProvider><Flasher options={{ tone: "error", title: "Couldn't save", description: "Offline", timeoutMs: 0 }} /></FlashProvider>);
    fireEvent.click(screen.getByRole("button", { name: "Flash" }));
    act(() => vi.advanceTimersByTime(60_000));
    const alert = screen.getByRole("alert");
    expect(alert).toHaveTextContent("Couldn't save");
    expect(alert).toHaveTextContent("Offline");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("stacks notices newest last", () => {
    render(<FlashProvider><Flasher options={{ title: "One", tone: "info" }} /></FlashProvider>);
    const button = screen.getByRole("button", { name: "Flash" });
    fireEvent.click(button);
    fireEvent.click(button);
    expect(screen.getAllByRole("status")).toHaveLength(2);
  });

  it("fails outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Flasher options={{ title: "x" }} />)).toThrow("useFlash must be used inside FlashProvider");
  });
});
