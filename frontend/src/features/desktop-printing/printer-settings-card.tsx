import { useState } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { Plus, Printer } from "lucide-react";
import type { LabelProfile } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Select } from "@/components/ui/select";
import type { DesktopPrintingConfig, SystemPrinter } from "./desktop-printing";
import { PrinterEditor } from "./printer-editor";
import { addQueue, removePrinter, updatePrinter } from "./printing-draft";
import { printingErrorText } from "./queries";

export interface PrinterSettingsCardProps {
  draft: DesktopPrintingConfig;
  onChange: (draft: DesktopPrintingConfig) => void;
  profiles: UseQueryResult<LabelProfile[]>;
  queues: UseQueryResult<SystemPrinter[]>;
}

export function PrinterSettingsCard({ draft, onChange, profiles, queues }: PrinterSettingsCardProps) {
  const [queue, setQueue] = useState("");
  const listed = queues.data ?? [];
  const used = new Set(draft.printers.map((printer) => printer.system_name));
  const free = listed.filter((q) => !used.has(q.system_name));
  const profileList = profiles.data ?? [];

  const add = () => {
    if (queue === "") return;
    onChange(addQueue(draft, queue, profileList));
    setQueue("");
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Printer aria-hidden="true" className="size-4 text-muted-foreground" />
          Local printers
        </CardTitle>
        <CardDescription>CUPS queues used by this desktop app.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {queues.isError ? (
          <Notice tone="error" title="Couldn't list local printers">
            {printingErrorText(queues.error)}
          </Notice>
        ) : null}
        <div className="flex flex-col gap-2 sm:flex-row">
          <Select
            aria-label="Local queue"
            value={queue}
            disabled={queues.isPending}
            onChange={(event) => setQueue(event.target.value)}
          >
            <option value="">{queues.isPending ? "Loading queues..." : "Choose local queue"}</option>
            {free.map((q, index) => (
              <option key={`${q.system_name}-${index}`} value={q.system_name}>
                {q.system_name}
              </option>
            ))}
          </Select>
          <Button variant="outline" size="lg" className="h-10" disabled={queue === "" || profiles.isPending} onClick={add}>
            <Plus aria-hidden="true" data-icon="inline-start" />
            Add queue
          </Button>
        </div>
        {draft.printers.length === 0 ? (
          <p className="rounded-xl border border-dashed px-4 py-6 text-center text-sm text-muted-foreground">
            No local printers configured.
          </p>
        ) : (
          <ul className="flex flex-col gap-3">
            {draft.printers.map((printer, index) => (
              // Keyed by position: a hand-edited file may hold two printers with one external id;
              // the later one gets its position in its element ids.
              <li key={index}>
                <PrinterEditor
                  printer={printer}
                  elementId={
                    draft.printers.findIndex((p) => p.external_id === printer.external_id) === index
                      ? printer.external_id
                      : `${printer.external_id}--${index}`
                  }
                  queues={listed}
                  profiles={profileList}
                  onChange={(change) => onChange(updatePrinter(draft, index, change))}
                  onRemove={() => onChange(removePrinter(draft, index))}
                />
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
