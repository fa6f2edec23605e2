import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { statusesConfig } from "./lookups/lookup-configs";

export function StatusesPage() {
  return <NameLookupSettingsPage {...statusesConfig} />;
}
