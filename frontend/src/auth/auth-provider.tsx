import { createContext, useCallback, useContext, useMemo, useRef, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { authApi } from "@/api/account";
import { ApiError } from "@/api/errors";
import type { User } from "@/api/records";
import { currentUserKeys, isNotCurrentUser } from "@/lib/query-keys";

/** The signed-in user; null when the service answers 401 or 403 (signed out). */
export async function fetchCurrentUser(): Promise<User | null> {
  try {
    return (await authApi.currentUser()).user;
  } catch (error) {
    if (error instanceof ApiError && (error.status === 401 || error.status === 403)) return null;
    throw error;
  }
}

export interface AuthValue {
  user: User | null;
  authError: Error | null;
  isLoading: boolean;
  retryAuth: () => void;
  signIn: () => Promise<User | null>;
  signOut: () => Promise<void>;
}

const AuthContext = createContext<AuthValue | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const queryClient = useQueryClient();
  const query = useQuery({ queryKey: currentUserKeys.all, queryFn: fetchCurrentUser });
  const { refetch } = query;

  const retryAuth = useCallback(() => {
    void refetch();
  }, [refetch]);

  const signIn = useCallback(async () => {
    const user = await fetchCurrentUser();
    queryClient.setQueryData(currentUserKeys.all, user);
    return user;
  }, [queryClient]);

  // One sign-out at a time: a second press while the first is on its way joins it instead of
  // sending the service a second logout.
  const signingOut = useRef<Promise<void> | null>(null);
  const signOut = useCallback(() => {
    signingOut.current ??= (async () => {
      try {
        await authApi.logout();
      } catch {
        // Signed out locally all the same.
      }
      queryClient.setQueryData(currentUserKeys.all, null);
      queryClient.removeQueries({ predicate: isNotCurrentUser });
    })().finally(() => {
      signingOut.current = null;
    });
    return signingOut.current;
  }, [queryClient]);

  // A failed reload drops the user it had: the session is no longer known to be good.
  const authError = query.isError ? query.error : null;
  const user = authError ? null : (query.data ?? null);
  const isLoading = query.isLoading;
  const value = useMemo(
    () => ({ user, authError, isLoading, retryAuth, signIn, signOut }),
    [user, authError, isLoading, retryAuth, signIn, signOut],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used inside AuthProvider");
  return value;
}
