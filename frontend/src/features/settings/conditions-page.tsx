import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function ConditionsPage() {
  return <ScreenPlaceholder title="Conditions">The conditions list with its default.</ScreenPlaceholder>;
}
