import { ApiError } from "@/api/errors";

/** What the item screens and the upload hooks show for a failure. */
export function errorMessage(error: unknown, fallback: string): string {
  if (error instanceof ApiError) return error.message !== "" ? error.message : fallback;
  if (error instanceof Error) return error.message;
  return fallback;
}
