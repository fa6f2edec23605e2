import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function ItemsPage() {
  return <ScreenPlaceholder title="Items">The items page: text search, filters, saved views, sorting, paging and bulk edit.</ScreenPlaceholder>;
}
