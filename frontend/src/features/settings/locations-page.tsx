import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function LocationsPage() {
  return <ScreenPlaceholder title="Locations">The locations list with its default.</ScreenPlaceholder>;
}
