import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function GeneralSettingsPage() {
  return <ScreenPlaceholder title="General">The general settings: name, item numbering and deletion of the database.</ScreenPlaceholder>;
}
