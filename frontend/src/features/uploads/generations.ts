import { useRef } from "react";

/**
 * The current generation of each key. Every start takes a token from one counter, so a token is
 * never handed out twice; a result is applied only while its token is still the key's current one.
 */
export function useGenerations<K>() {
  const ref = useRef<{ counter: number; current: Map<K, number> } | null>(null);
  if (ref.current === null) ref.current = { counter: 0, current: new Map() };
  const store = ref.current;
  return {
    advance(key: K): number {
      store.counter += 1;
      store.current.set(key, store.counter);
      return store.counter;
    },
    forget(key: K) {
      store.current.delete(key);
    },
    forgetAll() {
      store.current.clear();
    },
    isCurrent(key: K, token: number): boolean {
      return store.current.get(key) === token;
    },
  };
}
