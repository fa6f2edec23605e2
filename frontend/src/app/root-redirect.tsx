import { Navigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { useAuth } from "@/auth/auth-provider";
import { PageLoader } from "@/components/ui/page-loader";
import { databasesQuery } from "@/features/databases/queries";
import { readLastDatabase } from "@/lib/last-database";

/** `/`: the database the user opened last, when it is still in the list; else the database list. */
export function RootRedirect() {
  const { user } = useAuth();
  const databases = useQuery({ ...databasesQuery(), enabled: user !== null });
  if (user && databases.isPending) return <PageLoader />;
  if (!user || databases.isError || !databases.data) return <Navigate to="/databases" replace />;
  const last = readLastDatabase(user.id);
  if (last !== null && databases.data.some((database) => database.id === last)) {
    return <Navigate to={`/databases/${last}`} replace />;
  }
  return <Navigate to="/databases" replace />;
}
