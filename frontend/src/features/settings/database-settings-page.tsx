import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function DatabaseSettingsPage() {
  return <ScreenPlaceholder title="Settings">The settings hub that leads to every settings page of the database.</ScreenPlaceholder>;
}
