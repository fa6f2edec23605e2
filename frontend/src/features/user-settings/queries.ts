import { queryOptions } from "@tanstack/react-query";
import { identitiesApi, passkeysApi } from "@/api/account";

export const passkeysKey = ["passkeys"] as const;
export const identitiesKey = ["identities"] as const;

export const passkeysQuery = () => queryOptions({ queryKey: passkeysKey, queryFn: passkeysApi.list });
export const identitiesQuery = () => queryOptions({ queryKey: identitiesKey, queryFn: identitiesApi.list });
