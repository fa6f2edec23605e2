import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function AssigneesPage() {
  return <ScreenPlaceholder title="Assignees">The assignees list with their types.</ScreenPlaceholder>;
}
