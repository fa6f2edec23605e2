import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function SourcesPage() {
  return <ScreenPlaceholder title="Sources">The sources list with types and logos.</ScreenPlaceholder>;
}
