// The service's sign-in origin. It sits above the request client (it asks GET /config), while the
// backend origin store sits below it.
import { apiRequest } from "./client";
import { backendOriginGeneration, normalizeBackendOrigin } from "./origin";

let cached: { generation: number; origin: string } | null = null;
let pending: { generation: number; load: Promise<string> } | null = null;

async function loadAuthOrigin(): Promise<string> {
  const answer = await apiRequest<{ auth_origin?: unknown } | null>("/config");
  const authOrigin = answer?.auth_origin;
  if (typeof authOrigin !== "string") throw new Error("The service did not name its sign-in origin.");
  return normalizeBackendOrigin(authOrigin);
}

/** The service's sign-in origin, read once per backend origin with GET /config; a failed load is not kept. */
export function getAuthOrigin(): Promise<string> {
  const generation = backendOriginGeneration();
  if (cached !== null && cached.generation === generation) return Promise.resolve(cached.origin);
  if (pending !== null && pending.generation === generation) return pending.load;
  const entry = {
    generation,
    load: loadAuthOrigin().then((origin) => {
      if (backendOriginGeneration() === generation) cached = { generation, origin };
      return origin;
    }),
  };
  pending = entry;
  const clear = () => {
    if (pending === entry) pending = null;
  };
  entry.load.then(clear, clear);
  return entry.load;
}
