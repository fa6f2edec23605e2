import type { ReactNode } from "react";
import { useAuth } from "@/auth/auth-provider";
import { AuthArt } from "@/components/ui/lockup";

/** The card of the database list screens: the portrait beside the content, "Sign out" at the bottom. */
export function DatabaseFrame({ children }: { children: ReactNode }) {
  const { signOut } = useAuth();
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-4 md:p-8">
      <div className="grid w-full max-w-4xl overflow-hidden rounded-2xl border bg-card shadow-card md:grid-cols-2 dark:shadow-card-dark">
        <AuthArt className="hidden md:block" />
        <div className="flex min-h-[28rem] flex-col justify-between gap-8 p-8 md:p-12">
          <div className="flex flex-col gap-6">{children}</div>
          <button
            type="button"
            className="self-start text-sm text-muted-foreground hover:text-foreground"
            onClick={() => void signOut()}
          >
            Sign out
          </button>
        </div>
      </div>
    </div>
  );
}
