import { useEffect, useRef, useState, type FormEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "react-router";
import { FileText, Printer } from "lucide-react";
import { itemsApi } from "@/api/catalogue";
import type { Item } from "@/api/records";
import { isDesktopRuntime } from "@/api/shell";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { useFlash } from "@/components/ui/flash";
import { Label } from "@/components/ui/label";
import { PageLoader } from "@/components/ui/page-loader";
import { Select } from "@/components/ui/select";
import { printDesktopLabelPdf } from "@/features/desktop-printing/desktop-printing";
import { desktopPrintingConfigQuery, labelProfilesQuery } from "@/features/desktop-printing/queries";
import { useOpenAfterMount } from "@/lib/lazy-part";
import { nextSelection, printerLabelProfiles, usablePrinters, type LabelSelection } from "./label-selection";
import { labelErrorText, openLabelPdf, openPendingLabelWindow } from "./open-label-pdf";

export interface PrintItemLabelDialogProps {
  item: Item;
  open: boolean;
  onClose: () => void;
}

const SECOND_FOCUS_MS = 120;

export function PrintItemLabelDialog({ item, open, onClose }: PrintItemLabelDialogProps) {
  const desktop = isDesktopRuntime();
  const shown = useOpenAfterMount(open);
  const { flash } = useFlash();
  const profilesQuery = useQuery(labelProfilesQuery(open));
  const configQuery = useQuery(desktopPrintingConfigQuery(open && desktop));
  const [selection, setSelection] = useState<LabelSelection>({ printer: "", size: "" });
  const [printing, setPrinting] = useState(false);
  const [previewing, setPreviewing] = useState(false);
  // Refs refuse a second start before the busy state has rendered.
  const printRunning = useRef(false);
  const previewRunning = useRef(false);
  const printerRef = useRef<HTMLSelectElement>(null);
  const sizeRef = useRef<HTMLSelectElement>(null);

  const profiles = profilesQuery.data ?? [];
  const printers = desktop ? usablePrinters(configQuery.data?.printing.printers) : [];
  const chosen = printers.find((printer) => printer.external_id === selection.printer);
  const sizes = desktop ? printerLabelProfiles(profiles, chosen) : profiles;
  const loading = profilesQuery.isLoading || (desktop && configQuery.isLoading);
  const tag = item.item_tag;

  const printersKey = printers.map((p) => `${p.external_id}\u0000${(p.supported_label_profile_ids ?? []).join()}`).join("\u0001");
  const profilesKey = profiles.map((p) => p.id).join("\u0001");
  useEffect(() => {
    if (!open) return;
    setSelection((current) => {
      const next = nextSelection(current, desktop, printers, profiles);
      return next.printer === current.printer && next.size === current.size ? current : next;
    });
    // The keys stand for the lists' contents; the lists themselves are new on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, desktop, printersKey, profilesKey, selection.printer, selection.size]);

  const focusPrinter = desktop && printers.length > 0;
  useEffect(() => {
    if (!open || loading) return;
    const focus = () => (focusPrinter ? printerRef : sizeRef).current?.focus({ preventScroll: true });
    const frame = requestAnimationFrame(focus);
    const timer = setTimeout(focus, SECOND_FOCUS_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [open, loading, desktop, printers.length, focusPrinter]);

  const print = async () => {
    if (selection.printer === "" || selection.size === "" || printRunning.current) return;
    printRunning.current = true;
    setPrinting(true);
    try {
      if (!chosen) throw new Error("Choose a local printer.");
      const size = selection.size;
      const { label } = await itemsApi.renderLabel(item.id, { label_profile: { id: size } });
      await printDesktopLabelPdf({
        printer_external_id: chosen.external_id,
        label_profile_id: size,
        payload_base64: label.payload_base64,
        copies: 1,
      });
      flash({ title: "Item label printed", description: `${tag} was sent to ${chosen.name}.` });
      onClose();
    } catch (error) {
      flash({ tone: "error", title: "Couldn't print item label", description: labelErrorText(error, "Try again.") });
    } finally {
      printRunning.current = false;
      setPrinting(false);
    }
  };

  const preview = async () => {
    if (selection.size === "" || previewRunning.current) return;
    previewRunning.current = true;
    setPreviewing(true);
    const target = openPendingLabelWindow();
    try {
      const { label } = await itemsApi.renderLabel(item.id, { label_profile: { id: selection.size } });
      openLabelPdf(label, target);
    } catch (error) {
      target?.close();
      flash({ tone: "error", title: "Couldn't open item label PDF", description: labelErrorText(error, "Try again.") });
    } finally {
      previewRunning.current = false;
      setPreviewing(false);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void (desktop ? print() : preview());
  };

  return (
    <Dialog open={shown} onOpenChange={(next) => (next ? undefined : onClose())}>
      <DialogContent className="sm:max-w-md">
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>Print Item Tag</DialogTitle>
            <DialogDescription>{`Print ${tag} for ${item.name}.`}</DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-4">
            {loading ? <PageLoader label="Loading label printing..." className="py-6" /> : null}
            {profilesQuery.isError ? (
              <Notice tone="error">{labelErrorText(profilesQuery.error, "Couldn't load label sizes.")}</Notice>
            ) : null}
            {desktop && configQuery.isError ? (
              <Notice tone="error">{labelErrorText(configQuery.error, "Couldn't load local printers.")}</Notice>
            ) : null}
            {!loading && profiles.length === 0 ? (
              <Notice tone="warning" title="No label sizes">
                No label sizes are available.
              </Notice>
            ) : null}
            {desktop && !loading && printers.length === 0 ? (
              <Notice tone="warning" title="No local printers">
                Configure a local printer queue in <Link to="/desktop/printing">desktop printer settings</Link>.
              </Notice>
            ) : null}
            {desktop && printers.length > 0 ? (
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="desktop-label-printer">Printer</Label>
                <Select
                  ref={printerRef}
                  id="desktop-label-printer"
                  value={selection.printer}
                  onChange={(event) => setSelection((s) => ({ ...s, printer: event.target.value }))}
                >
                  {printers.map((printer, index) => (
                    <option key={`${printer.external_id}-${index}`} value={printer.external_id}>
                      {printer.name}
                    </option>
                  ))}
                </Select>
              </div>
            ) : null}
            {sizes.length > 0 ? (
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="label-profile">Label size</Label>
                <Select
                  ref={sizeRef}
                  id="label-profile"
                  value={selection.size}
                  onChange={(event) => setSelection((s) => ({ ...s, size: event.target.value }))}
                >
                  {sizes.map((profile) => (
                    <option key={profile.id} value={profile.id}>
                      {profile.name}
                    </option>
                  ))}
                </Select>
              </div>
            ) : null}
            {desktop && chosen && profiles.length > 0 && sizes.length === 0 ? (
              <Notice tone="warning" title="No labels enabled">
                Enable at least one label size for this printer in desktop printer settings.
              </Notice>
            ) : null}
          </div>
          <DialogFooter>
            {desktop ? (
              <>
                <Button type="submit" disabled={selection.printer === "" || selection.size === ""} loading={printing}>
                  {printing ? null : <Printer aria-hidden="true" data-icon="inline-start" />}
                  Print
                </Button>
                <Button
                  type="button"
                  variant="outline"
                  disabled={selection.size === ""}
                  loading={previewing}
                  onClick={() => void preview()}
                >
                  {previewing ? null : <FileText aria-hidden="true" data-icon="inline-start" />}
                  Preview PDF
                </Button>
              </>
            ) : (
              <Button type="submit" disabled={selection.size === ""} loading={previewing}>
                {previewing ? null : <FileText aria-hidden="true" data-icon="inline-start" />}
                Open PDF
              </Button>
            )}
            <Button type="button" variant="outline" onClick={onClose}>
              Close
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
