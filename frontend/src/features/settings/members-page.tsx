import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function MembersPage() {
  return <ScreenPlaceholder title="Members">Members and invitations of the database.</ScreenPlaceholder>;
}
