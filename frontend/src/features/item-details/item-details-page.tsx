import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function ItemDetailsPage() {
  return <ScreenPlaceholder title="Item">The item details page with its sections, photos, documents and editors.</ScreenPlaceholder>;
}
