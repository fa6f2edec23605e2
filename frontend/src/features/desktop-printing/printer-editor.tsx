import { ChevronRight, RotateCcw, Trash2 } from "lucide-react";
import type { LabelProfile } from "@/api/records";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select } from "@/components/ui/select";
import { MAX_PRINTER_NAME, type DesktopPrinterConfig, type SystemPrinter } from "./desktop-printing";
import { OptionLinesField } from "./option-lines-field";
import { clearProfileOptions, setProfileOptions, setProfileSupported } from "./printing-draft";

export interface PrinterEditorProps {
  printer: DesktopPrinterConfig;
  /** The external id, unless another printer before this one has it. */
  elementId: string;
  queues: readonly SystemPrinter[];
  profiles: readonly LabelProfile[];
  onChange: (change: (printer: DesktopPrinterConfig) => DesktopPrinterConfig) => void;
  onRemove: () => void;
}

export function PrinterEditor({ printer, elementId: id, queues, profiles, onChange, onRemove }: PrinterEditorProps) {
  const supported = printer.supported_label_profile_ids ?? [];
  const profileName = (profileId: string) => profiles.find((p) => p.id === profileId)?.name ?? profileId;
  return (
    <div data-printer-editor="" className="flex flex-col gap-4 rounded-xl border bg-background/40 p-4">
      <div className="grid gap-3 sm:grid-cols-[1fr_1fr_auto] sm:items-end">
        <div className="flex min-w-0 flex-col gap-1.5">
          <Label htmlFor={`desktop-printer-name-${id}`}>Name</Label>
          <Input
            id={`desktop-printer-name-${id}`}
            value={printer.name}
            maxLength={MAX_PRINTER_NAME}
            onChange={(event) => {
              const name = event.target.value;
              onChange((p) => ({ ...p, name }));
            }}
          />
        </div>
        <div className="flex min-w-0 flex-col gap-1.5">
          <Label htmlFor={`desktop-printer-queue-${id}`}>Queue</Label>
          <Select
            id={`desktop-printer-queue-${id}`}
            value={printer.system_name}
            onChange={(event) => {
              const system_name = event.target.value;
              onChange((p) => ({ ...p, system_name }));
            }}
          >
            {/* The current queue first, so one missing from the listing stays selectable. */}
            <option value={printer.system_name}>{printer.system_name}</option>
            {queues.map((q, index) => (
              <option key={`${q.system_name}-${index}`} value={q.system_name}>
                {q.system_name}
              </option>
            ))}
          </Select>
        </div>
        <Button
          variant="ghost"
          size="sm"
          className="h-10 justify-self-end text-muted-foreground"
          aria-label={`Remove ${printer.name || printer.system_name}`}
          onClick={onRemove}
        >
          <Trash2 aria-hidden="true" />
        </Button>
      </div>
      <fieldset className="flex min-w-0 flex-col gap-2">
        <legend className="mb-2 text-sm font-medium">Supported labels</legend>
        <div className="grid gap-2 sm:grid-cols-2">
          {profiles.map((profile) => {
            const checkboxId = `${id}-${profile.id}`;
            return (
              <label
                key={profile.id}
                htmlFor={checkboxId}
                className="flex min-w-0 cursor-pointer items-start gap-2.5 rounded-lg border px-3 py-2 hover:bg-muted/50"
              >
                <Checkbox
                  id={checkboxId}
                  className="mt-0.5"
                  checked={supported.includes(profile.id)}
                  onCheckedChange={(checked) => onChange((p) => setProfileSupported(p, profile.id, checked))}
                />
                <span className="flex min-w-0 flex-col gap-0.5">
                  <span className="truncate text-sm">{profile.name}</span>
                  <span className="font-mono text-xs text-muted-foreground">
                    {profile.label_width_mm}x{profile.label_height_mm}mm
                  </span>
                </span>
              </label>
            );
          })}
        </div>
      </fieldset>
      {supported.length > 0 ? (
        <details className="group rounded-lg border">
          <summary className="flex cursor-pointer list-none items-center gap-2 px-3 py-2 text-sm font-medium select-none [&::-webkit-details-marker]:hidden">
            <ChevronRight aria-hidden="true" className="size-4 transition-transform group-open:rotate-90" />
            Advanced CUPS options
          </summary>
          <div className="flex flex-col gap-4 border-t px-3 py-3">
            {supported.map((profileId) => {
              const fieldId = `${id}-${profileId}-options`;
              return (
                <div key={profileId} className="flex flex-col gap-1.5">
                  <div className="flex items-center gap-2">
                    <Label htmlFor={fieldId} className="min-w-0 flex-1 truncate leading-normal">
                      {profileName(profileId)}
                    </Label>
                    <Button variant="ghost" size="xs" onClick={() => onChange((p) => clearProfileOptions(p, profileId))}>
                      <RotateCcw aria-hidden="true" data-icon="inline-start" />
                      Default
                    </Button>
                  </div>
                  <OptionLinesField
                    id={fieldId}
                    lines={printer.print_options_by_label_profile?.[profileId]}
                    onText={(text) => onChange((p) => setProfileOptions(p, profileId, text))}
                  />
                </div>
              );
            })}
          </div>
        </details>
      ) : null}
    </div>
  );
}
