import { useCallback, useEffect, useRef, useState } from "react";
import {
  useMutation,
  type DefaultError,
  type UseMutateFunction,
  type UseMutationOptions,
  type UseMutationResult,
} from "@tanstack/react-query";

export type GuardedMutation<TData = unknown, TError = DefaultError, TVariables = void, TContext = unknown> = Omit<
  UseMutationResult<TData, TError, TVariables, TContext>,
  "mutateAsync"
>;

/**
 * A mutation whose `mutate` starts nothing while a run is under way. The guard is a ref set before the
 * run starts, so a second gesture in the same task (two key events, a double click) finds it set although
 * no render has shown the pending state yet. It is released once a render shows the run settled, so a
 * gesture that lands between the answer and that render (on a form about to close) still finds it held.
 */
export function useGuardedMutation<TData = unknown, TError = DefaultError, TVariables = void, TContext = unknown>(
  options: UseMutationOptions<TData, TError, TVariables, TContext>,
): GuardedMutation<TData, TError, TVariables, TContext> {
  const mutation = useMutation(options);
  const running = useRef(false);
  const { status, submittedAt, mutate: start } = mutation;
  useEffect(() => {
    if (status !== "pending") running.current = false;
  }, [status, submittedAt]);
  const mutate = useCallback<UseMutateFunction<TData, TError, TVariables, TContext>>(
    (...args) => {
      if (running.current) return;
      running.current = true;
      start(...args);
    },
    [start],
  );
  // Only the guarded start is handed out.
  const { mutateAsync: _unguarded, ...rest } = mutation;
  return { ...rest, mutate };
}

/** The key of a record by its id, for `useGuardedRowMutation`. */
export const byId = (record: { id: number }) => record.id;

export interface GuardedRowMutation<TError, TVariables, TKey> {
  /** Starts the write for its record, unless one for the same record is under way. */
  mutate: (variables: TVariables) => void;
  /** The records whose write is under way. */
  running: ReadonlySet<TKey>;
  /** The failure of the write started last, if it failed. */
  error: TError | null;
  reset: () => void;
}

/**
 * A mutation that serves many records (the rows of a list): the guard is held per record, so a second
 * gesture on a record whose write runs starts nothing, while a gesture on another record starts its own
 * write at once. Each record is released when its write has settled, its `onSuccess` awaited.
 */
export function useGuardedRowMutation<TData, TError, TVariables, TContext, TKey>(
  options: UseMutationOptions<TData, TError, TVariables, TContext>,
  keyOf: (variables: TVariables) => TKey,
): GuardedRowMutation<TError, TVariables, TKey> {
  const held = useRef(new Set<TKey>());
  const [running, setRunning] = useState<ReadonlySet<TKey>>(() => new Set());
  const { onSettled } = options;
  const { mutate: start, error, reset } = useMutation({
    ...options,
    // Every write runs its own options' callbacks, also once a later one has started.
    onSettled: (...args) => {
      const key = keyOf(args[2]);
      held.current.delete(key);
      setRunning((current) => {
        const next = new Set(current);
        next.delete(key);
        return next;
      });
      return onSettled?.(...args);
    },
  });
  const mutate = useCallback(
    (variables: TVariables) => {
      const key = keyOf(variables);
      if (held.current.has(key)) return;
      held.current.add(key);
      setRunning((current) => new Set(current).add(key));
      start(variables);
    },
    [keyOf, start],
  );
  return { mutate, running, error, reset };
}
