import { withList } from "./answers";
import { apiRequest } from "./client";
import type { Identity, Passkey, PasskeyChallenge, User } from "./records";

export const authApi = {
  config: () => apiRequest<{ auth_origin: string }>("/config"),
  exchange: (code: string, verifier: string) =>
    apiRequest("/auth/exchange", { method: "POST", body: { properties: { code, code_verifier: verifier } } }),
  currentUser: () => apiRequest<{ user: User }>("/user"),
  updateUser: (props: { name: string }) =>
    apiRequest<{ user: User }>("/user", { method: "PATCH", body: { properties: props } }),
  logout: () => apiRequest("/sessions/current", { method: "DELETE" }),
};

export const passkeysApi = {
  list: () => apiRequest<{ passkeys: Passkey[] }>("/passkeys").then(withList("passkeys")),
  destroy: (id: number) => apiRequest(`/passkeys/${id}`, { method: "DELETE" }),
  registerStart: () => apiRequest<{ challenge: PasskeyChallenge }>("/passkeys/register/start", { method: "POST" }),
  registerComplete: (props: { name: string; challenge_token: string; credential: string }) =>
    apiRequest<{ passkey: { name: string } }>("/passkeys/register/complete", {
      method: "POST",
      body: { properties: props },
    }),
};

export const identitiesApi = {
  list: () => apiRequest<{ identities: Identity[] }>("/identities").then(withList("identities")),
  destroy: (id: number) => apiRequest(`/identities/${id}`, { method: "DELETE" }),
};
