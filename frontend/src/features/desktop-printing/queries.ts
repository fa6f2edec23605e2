import { queryOptions } from "@tanstack/react-query";
import { labelProfilesApi } from "@/api/catalogue";
import { getDesktopPrintingConfig, listSystemPrinters } from "./desktop-printing";
import { desktopPrintingKeys, labelProfileKeys } from "@/lib/query-keys";

export function desktopPrintingConfigQuery(enabled: boolean) {
  return queryOptions({ queryKey: desktopPrintingKeys.config, queryFn: getDesktopPrintingConfig, enabled });
}

export function systemPrintersQuery(enabled: boolean) {
  return queryOptions({ queryKey: desktopPrintingKeys.systemPrinters, queryFn: listSystemPrinters, enabled });
}

export function labelProfilesQuery(enabled: boolean) {
  return queryOptions({
    queryKey: labelProfileKeys.all,
    queryFn: async () => (await labelProfilesApi.listAll()).label_profiles,
    enabled,
  });
}

/** An error object's message; a desktop command's rejection (a plain string) as it is. */
export function printingErrorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "Something went wrong.";
}
