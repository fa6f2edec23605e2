// The exports answer as the page reads it, and the texts worked out from it.
import type { LucideIcon } from "lucide-react";
import { CircleCheck, CircleX, Clock, RefreshCw, Trash2 } from "lucide-react";
import { ApiError } from "@/api/errors";
import { formatMiB } from "@/features/uploads/validation";

export type ExportStatus = "pending" | "generating" | "ready" | "removed" | "failed";

export interface DatabaseExport {
  id: number;
  status: ExportStatus;
  archive_filename: string | null;
  archive_byte_size: number | null;
  created_at: number;
  expires_at: number | null;
  removed_at: number | null;
  failure_message: string | null;
  download_url: string | null;
}

/** How often the list is loaded again while an export is being built. */
export const POLL_MS = 5000;

export function isActive(item: DatabaseExport): boolean {
  return item.status === "pending" || item.status === "generating";
}

export type BadgeVariant = "soft-warning" | "soft-accent" | "soft-success" | "soft-primary" | "soft-destructive";

export interface StatusLook {
  badge: string;
  variant: BadgeVariant;
  icon: LucideIcon;
  /** The icon square's tint and the icon's colour, both palettes. */
  tint: string;
  /** Shown at the right where no download is offered. */
  text: string;
}

export const STATUS_LOOKS: Record<ExportStatus, StatusLook> = {
  pending: { badge: "Pending", variant: "soft-warning", icon: Clock, tint: "bg-warning/18 text-warning-foreground", text: "Queued" },
  generating: { badge: "Generating", variant: "soft-accent", icon: RefreshCw, tint: "bg-accent/10 text-accent", text: "Generating" },
  ready: {
    badge: "Ready",
    variant: "soft-success",
    icon: CircleCheck,
    tint: "bg-success/12 text-success-foreground dark:bg-success/18",
    text: "Unavailable",
  },
  removed: { badge: "Removed", variant: "soft-primary", icon: Trash2, tint: "bg-muted text-muted-foreground", text: "Archive removed" },
  failed: { badge: "Failed", variant: "soft-destructive", icon: CircleX, tint: "bg-destructive/10 text-destructive", text: "No archive" },
};

/** A status the page does not know is shown as pending rather than not at all. */
export function statusLook(status: string): StatusLook {
  return STATUS_LOOKS[status as ExportStatus] ?? STATUS_LOOKS.pending;
}

const timeFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

export function formatTime(seconds: number): string {
  return timeFormat.format(new Date(seconds * 1000));
}

/** "Requested …", then the size, the expiry of a ready archive and the removal, where known. */
export function exportLine(item: DatabaseExport, format: (seconds: number) => string = formatTime): string {
  let line = `Requested ${format(item.created_at)}`;
  if (item.archive_byte_size !== null) line += ` - ${formatMiB(item.archive_byte_size)}`;
  if (item.status === "ready" && item.expires_at !== null) line += ` - expires ${format(item.expires_at)}`;
  if (item.removed_at !== null) line += ` - removed ${format(item.removed_at)}`;
  return line;
}

/** The `reason` of an `export_unavailable` refusal, when its detail has one. */
function unavailableReason(error: ApiError): string | undefined {
  const detail: unknown = error.detail;
  if (typeof detail !== "object" || detail === null) return undefined;
  const reason = (detail as { reason?: unknown }).reason;
  return typeof reason === "string" ? reason : undefined;
}

export function exportErrorMessage(error: unknown, fallback: string): string {
  if (error instanceof ApiError) {
    if (error.code === "export_unavailable" && unavailableReason(error) === "active_export_exists") {
      return "An export is already running.";
    }
    return error.message === "" ? fallback : error.message;
  }
  if (error instanceof Error) return error.message;
  return fallback;
}
