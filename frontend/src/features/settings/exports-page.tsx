import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function ExportsPage() {
  return <ScreenPlaceholder title="Exports">The exports page: full exports of the database and their downloads.</ScreenPlaceholder>;
}
