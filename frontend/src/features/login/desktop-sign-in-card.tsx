import { useCallback, useEffect, useRef, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { useAuth } from "@/auth/auth-provider";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { AuthArt, BrandLockup } from "@/components/ui/lockup";
import { BackendServerButton } from "@/desktop/backend-server-button";
import { startDesktopSignIn, type DesktopSignInHandle } from "./desktop-sign-in";

/** The desktop sign-in: one attempt at a time in the user's browser, run by the host. */
export function DesktopSignInCard() {
  const { user, signIn } = useAuth();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [waiting, setWaiting] = useState(false);
  const [errorText, setErrorText] = useState<string | null>(null);
  const handle = useRef<DesktopSignInHandle | null>(null);

  // Leaving the page stops the host's sign-in.
  useEffect(
    () => () => {
      handle.current?.cancel();
      handle.current = null;
    },
    [],
  );

  const start = useCallback(() => {
    setErrorText(null);
    setWaiting(true);
    handle.current?.cancel();
    const attempt = startDesktopSignIn({
      onComplete: async () => {
        const signedIn = await signIn();
        if (!signedIn) {
          setErrorText("Couldn't verify your session. Try again.");
          setWaiting(false);
          return;
        }
        // The attempt has ended: leaving the page now has nothing to cancel.
        if (handle.current === attempt) handle.current = null;
        void queryClient.invalidateQueries();
        // Waiting stays set until the page is left, so the page does not redirect on its own.
        void navigate("/databases", { replace: true });
      },
      onError: (text) => {
        setErrorText(text);
        setWaiting(false);
      },
    });
    handle.current = attempt;
  }, [navigate, queryClient, signIn]);

  const cancel = useCallback(() => {
    handle.current?.cancel();
    handle.current = null;
    setWaiting(false);
  }, []);

  if (user && !waiting) return <Navigate to="/databases" replace />;

  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-4 md:p-8">
      <div className="grid w-full max-w-4xl overflow-hidden rounded-2xl border bg-card shadow-card md:grid-cols-[minmax(0,1fr)_minmax(0,1fr)] dark:shadow-card-dark">
        <AuthArt className="hidden md:block" />
        <div className="flex min-h-[28rem] flex-col justify-center gap-8 p-8 md:p-12">
          <BrandLockup className="h-7 self-start" />
          <div className="flex flex-col gap-3">
            <h1 className="font-heading text-3xl font-semibold tracking-[-0.02em]">Catalogue your stuff.</h1>
            <p className="text-sm text-muted-foreground">
              We'll open Trovena's sign-in page in your browser. When you finish there, this app will pick up
              automatically.
            </p>
          </div>
          {errorText !== null ? <Notice tone="error">{errorText}</Notice> : null}
          <div className="flex flex-col gap-2">
            {waiting ? (
              <>
                <Button size="lg" className="w-full" disabled>
                  Waiting for browser…
                </Button>
                <Button variant="ghost" className="w-full" onClick={cancel}>
                  Cancel
                </Button>
              </>
            ) : (
              <Button size="lg" className="w-full" onClick={start}>
                Sign in with browser
              </Button>
            )}
          </div>
          <BackendServerButton />
        </div>
      </div>
    </div>
  );
}
