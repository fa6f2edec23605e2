import { Navigate, Outlet } from "react-router";
import { ApiError, ApiNetworkError } from "@/api/errors";
import { Button } from "@/components/ui/button";
import { Notice } from "@/components/ui/alert";
import { BackendServerButton } from "@/desktop/backend-server-button";
import { useAuth } from "./auth-provider";

/** The diagnostic lines of the session error screen. */
export function sessionDiagnostics(error: Error): string[] {
  const lines: string[] = [];
  if (error instanceof ApiNetworkError) {
    lines.push(`URL: ${error.requestUrl}`);
    lines.push(`Error: ${error.message || "Network request failed."}`);
    const original = error.originalError;
    if (original instanceof Error && original.name) lines.push(`Error type: ${original.name}`);
  } else if (error instanceof ApiError) {
    lines.push(`URL: ${error.requestUrl}`);
    lines.push(`Status: HTTP ${error.status}${error.statusText ? ` ${error.statusText}` : ""}`);
    lines.push(`Code: ${error.code}`);
    lines.push(`Response type: ${error.responseType}`);
    if (error.responseUrl && error.responseUrl !== error.requestUrl) lines.push(`Response URL: ${error.responseUrl}`);
  } else {
    if (error.message) lines.push(`Error: ${error.message}`);
    if (error.name) lines.push(`Error type: ${error.name}`);
  }
  return lines;
}

/** Renders its child routes only for a signed-in user. */
export function AuthGate() {
  const { user, authError, isLoading, retryAuth } = useAuth();
  if (isLoading) {
    return <div className="flex min-h-screen items-center justify-center text-muted-foreground">Loading…</div>;
  }
  if (!user && authError) {
    const lines = sessionDiagnostics(authError);
    return (
      <div className="flex min-h-screen items-center justify-center p-4">
        <div className="flex w-full max-w-md flex-col gap-4" data-slot="session-error">
          <Notice tone="error" title="Couldn't verify your session">
            {authError.message || "Check your connection and try again."}
          </Notice>
          {lines.length > 0 ? (
            <ul className="font-mono text-xs wrap-anywhere text-muted-foreground">
              {lines.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          ) : null}
          <BackendServerButton />
          <Button variant="outline" onClick={retryAuth}>
            Try again
          </Button>
        </div>
      </div>
    );
  }
  if (!user) return <Navigate to="/login" replace />;
  return <Outlet />;
}
