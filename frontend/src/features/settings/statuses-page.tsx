import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function StatusesPage() {
  return <ScreenPlaceholder title="Statuses">The statuses list with its default.</ScreenPlaceholder>;
}
