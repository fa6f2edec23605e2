import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function WarrantyTypesPage() {
  return <ScreenPlaceholder title="Warranty types">The warranty types list.</ScreenPlaceholder>;
}
