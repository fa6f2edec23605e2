import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { locationsConfig } from "./lookups/lookup-configs";

export function LocationsPage() {
  return <NameLookupSettingsPage {...locationsConfig} />;
}
