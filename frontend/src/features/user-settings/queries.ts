import { queryOptions } from "@tanstack/react-query";
import { identitiesApi, passkeysApi } from "@/api/account";
import { identityKeys, passkeyKeys } from "@/lib/query-keys";

export const passkeysQuery = () => queryOptions({ queryKey: passkeyKeys.all, queryFn: passkeysApi.list });
export const identitiesQuery = () => queryOptions({ queryKey: identityKeys.all, queryFn: identitiesApi.list });
