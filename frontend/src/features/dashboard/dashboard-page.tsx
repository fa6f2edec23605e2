import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function DatabaseDashboardPage() {
  return <ScreenPlaceholder title="Dashboard">The database dashboard: counts, breakdowns, recent items, loans, warranty alerts and tags in use.</ScreenPlaceholder>;
}
