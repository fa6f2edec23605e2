// A page of kit parts for the website tests' build only.
import { useRef, useState } from "react";
import { Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, DialogTrigger } from "@/components/ui/dialog";
import { ConfirmDialog, Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import {
  PopoverMenu,
  PopoverMenuItem,
  PopoverMenuLabel,
  PopoverMenuSeparator,
  PopoverMenuSub,
  PopoverMenuSubContent,
  PopoverMenuSubTrigger,
} from "@/components/ui/popover-menu";
import { usePageTitle } from "@/lib/page-title";
import { useTheme } from "@/lib/theme";

export function KitDemoPage() {
  usePageTitle("Kit");
  const { flash } = useFlash();
  const { mode } = useTheme();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [secondOpen, setSecondOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [lastAction, setLastAction] = useState("none");
  const [slowConfirmOpen, setSlowConfirmOpen] = useState(false);
  const [slowBusy, setSlowBusy] = useState(false);
  const [innerOpen, setInnerOpen] = useState(false);

  const slowPending = useRef(false);

  // A confirmation that stays open and busy until the test releases it.
  const confirmSlowly = () => {
    slowPending.current = true;
    setSlowBusy(true);
    const finish = new Promise<void>((resolve) => {
      (window as unknown as { releaseKitDemo?: () => void }).releaseKitDemo = resolve;
    });
    void finish.then(() => {
      slowPending.current = false;
      setSlowBusy(false);
      setSlowConfirmOpen(false);
      setLastAction("slow confirm");
    });
  };

  return (
    <main className="mx-auto flex max-w-2xl flex-col gap-6 p-6">
      <h1 className="font-heading text-xl font-semibold">Kit</h1>
      <p data-testid="theme-mode">Theme: {mode}</p>
      <p data-testid="last-action">Last action: {lastAction}</p>

      <div className="flex flex-wrap gap-2">
        <Button onClick={() => setDrawerOpen(true)}>Open drawer</Button>

        <Dialog>
          <DialogTrigger render={<Button variant="outline" />}>Open dialog</DialogTrigger>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>Demo dialog</DialogTitle>
              <DialogDescription>A dialog of the kit.</DialogDescription>
            </DialogHeader>
            <DialogFooter showCloseButton />
          </DialogContent>
        </Dialog>

        <PopoverMenu trigger={<Button variant="outline">Open menu</Button>}>
          {(close) => (
            <>
              <PopoverMenuLabel>Actions</PopoverMenuLabel>
              <PopoverMenuItem onSelect={() => setLastAction("rename")}>Rename</PopoverMenuItem>
              <PopoverMenuItem
                onSelect={() => {
                  close();
                  setDrawerOpen(true);
                }}
              >
                Edit in drawer
              </PopoverMenuItem>
              <PopoverMenuSub>
                <PopoverMenuSubTrigger>Move to</PopoverMenuSubTrigger>
                <PopoverMenuSubContent>
                  <PopoverMenuItem onSelect={() => setLastAction("move")}>Attic</PopoverMenuItem>
                </PopoverMenuSubContent>
              </PopoverMenuSub>
              <PopoverMenuSeparator />
              <PopoverMenuItem
                variant="destructive"
                onSelect={() => {
                  close();
                  setConfirmOpen(true);
                }}
              >
                <Trash2 /> Delete
              </PopoverMenuItem>
            </>
          )}
        </PopoverMenu>

        <Button variant="secondary" onClick={() => flash({ title: "Saved item", description: "Lamp" })}>
          Show flash
        </Button>
        <Button variant="secondary" onClick={() => flash({ tone: "error", title: "Couldn't save", timeoutMs: 0 })}>
          Show error flash
        </Button>
      </div>

      <Drawer
        open={drawerOpen}
        onOpenChange={setDrawerOpen}
        title="Demo drawer"
        description="A drawer of the kit."
        footer={<Button onClick={() => setSecondOpen(true)}>Open second drawer</Button>}
      >
        <div className="flex flex-col gap-3">
          <Input aria-label="Drawer field" placeholder="Type here" />
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" onClick={() => setSlowConfirmOpen(true)}>
              Confirm slowly
            </Button>
            <Button variant="outline" onClick={() => setInnerOpen(true)}>
              Open inner dialog
            </Button>
          </div>
        </div>
      </Drawer>
      <ConfirmDialog
        open={slowConfirmOpen}
        onOpenChange={(next) => {
          if (!next && slowPending.current) return;
          setSlowConfirmOpen(next);
        }}
        title="Archive this item?"
        confirmLabel="Archive"
        busy={slowBusy}
        onConfirm={confirmSlowly}
      />
      <Dialog open={innerOpen} onOpenChange={setInnerOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Inner dialog</DialogTitle>
            <DialogDescription>Opened from the drawer.</DialogDescription>
          </DialogHeader>
          <Input aria-label="Inner field" />
          <DialogFooter showCloseButton />
        </DialogContent>
      </Dialog>
      <Drawer open={secondOpen} onOpenChange={setSecondOpen} title="Second drawer" width="sm">
        <p>On top of the first.</p>
      </Drawer>

      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        title="Delete this item?"
        description="It can't be undone."
        confirmLabel="Delete"
        tone="destructive"
        onConfirm={() => setLastAction("delete")}
      />
    </main>
  );
}
