import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function LoginPage() {
  return <ScreenPlaceholder title="Sign in">The sign-in page: the service's sign-in on the website, the browser sign-in inside the desktop app.</ScreenPlaceholder>;
}
