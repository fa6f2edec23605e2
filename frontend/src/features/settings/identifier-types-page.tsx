import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function IdentifierTypesPage() {
  return <ScreenPlaceholder title="Identifier types">The identifier types list.</ScreenPlaceholder>;
}
