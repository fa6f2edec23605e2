import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function BorrowersPage() {
  return <ScreenPlaceholder title="Borrowers">The borrowers list.</ScreenPlaceholder>;
}
