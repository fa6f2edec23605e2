import { useCallback, useEffect, useRef, useState } from "react";
import { Navigate } from "react-router";
import { isDesktopRuntime } from "@/api/shell";
import { useAuth } from "@/auth/auth-provider";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { PageLoader } from "@/components/ui/page-loader";
import { usePageTitle } from "@/lib/page-title";
import { DesktopSignInCard } from "./desktop-sign-in-card";
import { startWebSignIn } from "./web-sign-in";

/** `/login`: the service's sign-in on the website, the browser sign-in run by the host on the desktop. */
export function LoginPage() {
  usePageTitle("Sign in");
  const [desktop] = useState(isDesktopRuntime);
  return desktop ? <DesktopSignInCard /> : <WebSignIn />;
}

function WebSignIn() {
  const { user } = useAuth();
  // Held across renders: the sign-in starts once per mount of the page, and once started it runs
  // on to the service's page even if a user becomes known meanwhile.
  const started = useRef(false);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (started.current || user) return;
    started.current = true;
    startWebSignIn().catch(() => setFailed(true));
  }, [user, attempt]);

  const retry = useCallback(() => {
    started.current = false;
    setFailed(false);
    setAttempt((n) => n + 1);
  }, []);

  if (user && !started.current) return <Navigate to="/databases" replace />;
  if (failed) {
    return (
      <div className="flex min-h-screen items-center justify-center p-4">
        <div className="flex w-full max-w-sm flex-col gap-4">
          <Notice tone="error" title="Couldn't start signing in">
            The sign-in service could not be reached. Check your connection and try again.
          </Notice>
          <Button variant="outline" onClick={retry}>
            Try again
          </Button>
        </div>
      </div>
    );
  }
  return <PageLoader label="Signing you in…" className="min-h-screen" />;
}
