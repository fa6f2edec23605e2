import { useCallback, useEffect, useRef } from "react";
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
