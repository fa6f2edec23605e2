import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function DatabasesPage() {
  return <ScreenPlaceholder title="Databases">The database list: pick a database or create one.</ScreenPlaceholder>;
}
