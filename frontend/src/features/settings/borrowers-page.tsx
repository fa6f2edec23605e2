import { NameLookupSettingsPage } from "./lookups/name-lookup-settings-page";
import { borrowersConfig } from "./lookups/lookup-configs";

export function BorrowersPage() {
  return <NameLookupSettingsPage {...borrowersConfig} />;
}
