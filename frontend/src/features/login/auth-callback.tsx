import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { authApi } from "@/api/account";
import { ApiError } from "@/api/errors";
import { useAuth } from "@/auth/auth-provider";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { PageLoader } from "@/components/ui/page-loader";
import { usePageTitle } from "@/lib/page-title";
import { PKCE_STORAGE, sessionStorageOrNull } from "./pkce";

export { PKCE_STORAGE };

function readStored(storage: Storage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function callbackFailureText(failure: unknown): string {
  if (failure instanceof ApiError && failure.message !== "") return failure.message;
  return "Couldn't finish signing you in.";
}

/** `/auth/callback`: the return of the website sign-in, which exchanges the code and opens the app. */
export function AuthCallback() {
  usePageTitle("Signing in…");
  const { signIn } = useAuth();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { search } = useLocation();
  const [failure, setFailure] = useState<string | null>(null);
  const ran = useRef(false);

  useEffect(() => {
    if (ran.current) return;
    ran.current = true;
    const params = new URLSearchParams(search);
    const code = params.get("code");
    const state = params.get("state");
    const storage = sessionStorageOrNull();
    const verifier = readStored(storage, PKCE_STORAGE.VERIFIER);
    const storedState = readStored(storage, PKCE_STORAGE.STATE);
    const returnPath = readStored(storage, PKCE_STORAGE.RETURN_PATH) || "/";
    if (!code || !state || !verifier || !storedState) {
      setFailure("Sign-in didn't complete. Please start again.");
      return;
    }
    if (state !== storedState) {
      setFailure("Sign-in state mismatch. Please start again.");
      return;
    }
    void (async () => {
      try {
        await authApi.exchange(code, verifier);
        for (const key of Object.values(PKCE_STORAGE)) storage?.removeItem(key);
        await signIn();
        void queryClient.invalidateQueries();
        void navigate(returnPath, { replace: true });
      } catch (thrown) {
        setFailure(callbackFailureText(thrown));
      }
    })();
  }, [navigate, queryClient, search, signIn]);

  if (failure === null) return <PageLoader label="Signing you in…" className="min-h-screen" />;
  return (
    <div className="flex min-h-screen items-center justify-center p-4">
      <div className="flex w-full max-w-sm flex-col gap-4">
        <Notice tone="error">{failure}</Notice>
        <Button onClick={() => void navigate("/login", { replace: true })}>Try again</Button>
      </div>
    </div>
  );
}
