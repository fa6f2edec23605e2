// Editors that save one request per row. A save first checks every row, then starts all requests
// at once. What succeeded is remembered until the editor opens again, so a retry after a partial
// failure sends only what failed: no row is created twice, and a row already deleted stays deleted.
import { ApiError } from "@/api/errors";

export interface EditorRow {
  /** Local number from the editor's counter. */
  id: number;
  /** The record's id on the service; absent for a new row. */
  persistedId?: number;
  remove?: boolean;
}

export type RowPlan<B> =
  | { kind: "delete"; rowId: number; recordId: number }
  | { kind: "update"; rowId: number; recordId: number; body: B }
  | { kind: "create"; rowId: number; body: B };

export interface RowProgress {
  /** Records created by an earlier attempt, by local row number. */
  created: Map<number, number>;
  /** Requests that succeeded, by their signature. */
  done: Set<string>;
}

export const emptyProgress = (): RowProgress => ({ created: new Map(), done: new Set() });

const signature = (plan: RowPlan<unknown>) =>
  plan.kind === "delete" ? `delete:${plan.recordId}` : plan.kind === "update" ? `update:${plan.recordId}:${JSON.stringify(plan.body)}` : `create:${plan.rowId}`;

/** The record a row stands for now: its own, or the one an earlier attempt created for it. */
export function recordIdOf(row: EditorRow, progress: RowProgress): number | undefined {
  return row.persistedId ?? progress.created.get(row.id);
}

/** What is still to send, in row order. */
export function pendingPlans<B>(plans: RowPlan<B>[], progress: RowProgress): RowPlan<B>[] {
  return plans.filter((plan) => !progress.done.has(signature(plan)));
}

export interface RowRequests<B> {
  create: (body: B) => Promise<unknown>;
  update: (recordId: number, body: B) => Promise<unknown>;
  destroy: (recordId: number) => Promise<unknown>;
}

/** The id of the record a create answered with: the first member holding an object with an id. */
function createdId(answer: unknown): number | undefined {
  if (typeof answer !== "object" || answer === null) return undefined;
  for (const value of Object.values(answer)) {
    if (typeof value === "object" && value !== null && typeof (value as { id?: unknown }).id === "number") {
      return (value as { id: number }).id;
    }
  }
  return undefined;
}

/**
 * Starts every pending request together and waits for all; rejects with the first failure to arrive
 * once all have settled, having recorded each success in `progress`.
 */
export async function sendRowPlans<B>(plans: RowPlan<B>[], progress: RowProgress, requests: RowRequests<B>): Promise<void> {
  let firstFailure: { error: unknown } | null = null;
  await Promise.all(
    pendingPlans(plans, progress).map(async (plan) => {
      try {
        if (plan.kind === "delete") {
          await requests.destroy(plan.recordId).catch((error: unknown) => {
            // Deleted already (by an earlier attempt whose answer was lost, or elsewhere).
            if (!(error instanceof ApiError && error.status === 404)) throw error;
          });
        } else if (plan.kind === "update") {
          await requests.update(plan.recordId, plan.body);
        } else {
          const id = createdId(await requests.create(plan.body));
          if (id !== undefined) {
            progress.created.set(plan.rowId, id);
            progress.done.add(signature({ kind: "update", rowId: plan.rowId, recordId: id, body: plan.body }));
          }
        }
        progress.done.add(signature(plan));
      } catch (error) {
        firstFailure ??= { error };
      }
    }),
  );
  if (firstFailure !== null) throw (firstFailure as { error: unknown }).error;
}
