import { useQueryClient } from "@tanstack/react-query";
import { useLocation, useNavigate } from "react-router";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { isNotCurrentUser } from "@/lib/query-keys";

/**
 * What a database route shows when its screen fails to render (an answer it cannot read, a page module
 * that failed to load), in place of the router's own error page. "Try again" drops the cached answers
 * and renders the address anew, so the screen loads them again.
 */
export function RouteErrorState() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const location = useLocation();
  const retry = () => {
    void queryClient.resetQueries({ predicate: isNotCurrentUser });
    void navigate(location, { replace: true });
  };
  return (
    <div className="mx-auto flex w-full max-w-md flex-col gap-4 px-4 py-12" data-slot="route-error">
      <Notice tone="error" title="Couldn't show this page">
        Something went wrong while showing this page.
      </Notice>
      <Button variant="outline" className="self-start" onClick={retry}>
        Try again
      </Button>
    </div>
  );
}
