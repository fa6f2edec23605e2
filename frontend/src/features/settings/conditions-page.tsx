import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { conditionsConfig } from "./lookups/lookup-configs";

export function ConditionsPage() {
  return <NameLookupSettingsPage {...conditionsConfig} />;
}
