import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { warrantyTypesConfig } from "./lookups/lookup-configs";

export function WarrantyTypesPage() {
  return <NameLookupSettingsPage {...warrantyTypesConfig} />;
}
