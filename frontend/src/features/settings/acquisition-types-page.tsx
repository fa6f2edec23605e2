import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function AcquisitionTypesPage() {
  return <ScreenPlaceholder title="Acquisition types">The acquisition types list.</ScreenPlaceholder>;
}
