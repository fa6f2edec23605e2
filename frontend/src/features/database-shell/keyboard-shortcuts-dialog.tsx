import { Fragment } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Kbd } from "./kbd";
import { useOpenAfterMount } from "@/lib/lazy-part";

export interface ShortcutGroup {
  title: string;
  description?: string;
  shortcuts: { keys: string[]; label: string }[];
}

export const SHORTCUT_GROUPS: ShortcutGroup[] = [
  {
    title: "Global",
    description: "Available from any page in the database.",
    shortcuts: [
      { keys: ["?"], label: "Show keyboard shortcuts" },
      { keys: ["N"], label: "Add new item" },
      { keys: ["S"], label: "Focus the search box" },
      { keys: ["Shift", "1"], label: "Go to dashboard" },
      { keys: ["Shift", "2"], label: "Go to items" },
      { keys: ["Shift", "3"], label: "Go to settings" },
    ],
  },
  {
    title: "Theme",
    description: "Switch between light, dark, and system theme.",
    shortcuts: [
      { keys: ["Shift", "L"], label: "Light mode" },
      { keys: ["Shift", "D"], label: "Dark mode" },
      { keys: ["Shift", "S"], label: "Match system theme" },
    ],
  },
  {
    title: "Items list",
    shortcuts: [
      { keys: ["S"], label: "Focus the toolbar search" },
      { keys: ["F"], label: "Open filters drawer" },
    ],
  },
  {
    title: "Item details",
    shortcuts: [
      { keys: ["D"], label: "Edit details" },
      { keys: ["T"], label: "Edit tracking & status" },
      { keys: ["A"], label: "Edit acquisition" },
      { keys: ["I"], label: "Edit identifiers" },
      { keys: ["M"], label: "Edit images" },
      { keys: ["U"], label: "Edit documents" },
      { keys: ["P"], label: "Print label" },
      { keys: ["L"], label: "Back to items list" },
    ],
  },
  {
    title: "List settings and members",
    shortcuts: [{ keys: ["Shift", "N"], label: "Create new entry or invite" }],
  },
];

export function KeyboardShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={useOpenAfterMount(open)} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-lg">
        <DialogHeader>
          <DialogTitle>Keyboard shortcuts</DialogTitle>
          <DialogDescription>
            Press <Kbd>?</Kbd> any time to open this list. Shortcuts pause while you're typing in a field or have a
            drawer or dialog open.
          </DialogDescription>
        </DialogHeader>
        {SHORTCUT_GROUPS.map((group) => (
          <section key={group.title} aria-label={group.title} className="flex flex-col gap-2">
            <div>
              <h3 className="font-heading text-sm font-semibold">{group.title}</h3>
              {group.description ? <p className="text-xs text-muted-foreground">{group.description}</p> : null}
            </div>
            <ul className="flex flex-col gap-1.5">
              {group.shortcuts.map((shortcut) => (
                <li key={`${shortcut.label}-${shortcut.keys.join("+")}`} className="flex items-center justify-between gap-4 text-sm">
                  <span>{shortcut.label}</span>
                  <span className="flex items-center gap-1 text-muted-foreground">
                    {shortcut.keys.map((key, index) => (
                      <Fragment key={key}>
                        {index > 0 ? <span aria-hidden="true">+</span> : null}
                        {/* In the foreground colour: a chip of muted text at its 80 % is too faint. */}
                        <Kbd className="text-foreground">{key}</Kbd>
                      </Fragment>
                    ))}
                  </span>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </DialogContent>
    </Dialog>
  );
}
