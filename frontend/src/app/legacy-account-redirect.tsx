import { Navigate, useLocation, useParams } from "react-router";

/** `/account/:id/*` from before databases were called so: the same place under `/databases`. */
export function LegacyAccountRedirect() {
  const { id = "", "*": rest = "" } = useParams();
  const { search, hash } = useLocation();
  const path = rest === "" ? `/databases/${id}` : `/databases/${id}/${rest}`;
  return <Navigate to={`${path}${search}${hash}`} replace />;
}
