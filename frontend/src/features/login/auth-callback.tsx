import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function AuthCallback() {
  return <ScreenPlaceholder title="Signing in…">The return page of the website sign-in, which exchanges the code and opens the app.</ScreenPlaceholder>;
}
