import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function OwnersPage() {
  return <ScreenPlaceholder title="Owners">The owners list with types and its default.</ScreenPlaceholder>;
}
