import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { acquisitionTypesConfig } from "./lookups/lookup-configs";

export function AcquisitionTypesPage() {
  return <NameLookupSettingsPage {...acquisitionTypesConfig} />;
}
