import { Navigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import type { Database } from "@/api/records";
import { useAuth } from "@/auth/auth-provider";
import { PageLoader } from "@/components/ui/page-loader";
import { databasesQuery } from "@/features/databases/queries";
import { readLastDatabase } from "@/lib/last-database";

/** Where `/` leads a signed-in user whose list is loaded. */
export function rootRedirectTarget(userId: number, databases: Database[]): string {
  const last = readLastDatabase(userId);
  return last !== null && databases.some((database) => database.id === last) ? `/databases/${last}` : "/databases";
}

/** `/`: the database the user opened last, when it is still in the list; else the database list. */
export function RootRedirect() {
  const { user } = useAuth();
  const databases = useQuery({ ...databasesQuery(), enabled: user !== null });
  if (user && databases.isPending) return <PageLoader />;
  if (!user || databases.isError || !databases.data) return <Navigate to="/databases" replace />;
  return <Navigate to={rootRedirectTarget(user.id, databases.data)} replace />;
}
