import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { identifierTypesConfig } from "./lookups/lookup-configs";

export function IdentifierTypesPage() {
  return <NameLookupSettingsPage {...identifierTypesConfig} />;
}
