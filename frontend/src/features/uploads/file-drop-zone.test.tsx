import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { FileDropZone } from "./file-drop-zone";

const withFiles = (files: File[] = []) => ({ dataTransfer: { files, items: [], types: ["Files"], dropEffect: "none" } });
const withText = { dataTransfer: { files: [], items: [], types: ["text/plain"] } };

function setup(disabled = false) {
  const onFiles = vi.fn();
  const onBrowse = vi.fn();
  render(
    <FileDropZone onFiles={onFiles} onBrowse={onBrowse} browseLabel="Choose images" hint="Up to 20 MB." disabled={disabled} />,
  );
  const zone = document.querySelector<HTMLElement>('[data-slot="file-drop-zone"]')!;
  return { zone, onFiles, onBrowse, child: screen.getByText("Up to 20 MB.") };
}

describe("FileDropZone", () => {
  it("stays active over a child and clears once the drag has left the zone itself", () => {
    const { zone, child } = setup();
    fireEvent.dragEnter(zone, withFiles());
    fireEvent.dragEnter(child, withFiles());
    fireEvent.dragLeave(zone, withFiles());
    expect(zone).toHaveAttribute("data-active");
    fireEvent.dragLeave(child, withFiles());
    expect(zone).not.toHaveAttribute("data-active");
    fireEvent.dragLeave(zone, withFiles());
    fireEvent.dragEnter(zone, withFiles());
    expect(zone).toHaveAttribute("data-active");
  });

  it("passes dropped files on, of any type, and clears the nesting", () => {
    const { zone, child, onFiles } = setup();
    const dropped = [new File(["a"], "a.exe"), new File(["b"], "b.png", { type: "image/png" })];
    fireEvent.dragEnter(zone, withFiles());
    fireEvent.dragEnter(child, withFiles());
    fireEvent.drop(child, withFiles(dropped));
    expect(onFiles).toHaveBeenCalledWith(dropped);
    expect(zone).not.toHaveAttribute("data-active");
    fireEvent.dragEnter(zone, withFiles());
    fireEvent.dragLeave(zone, withFiles());
    expect(zone).not.toHaveAttribute("data-active");
  });

  it.each([
    ["a drag without files", false, withText],
    ["a zone that is disabled", true, withFiles([new File(["a"], "a.png")])],
  ])("ignores %s", (_, disabled, event) => {
    const { zone, onFiles } = setup(disabled);
    fireEvent.dragEnter(zone, event);
    expect(zone).not.toHaveAttribute("data-active");
    expect(fireEvent.drop(zone, event)).toBe(true);
    expect(onFiles).not.toHaveBeenCalled();
  });

  it("browses once from the box and once from its button", () => {
    const { zone, onBrowse } = setup();
    fireEvent.click(zone);
    fireEvent.click(screen.getByRole("button", { name: "Choose images" }));
    expect(onBrowse).toHaveBeenCalledTimes(2);
  });
});
