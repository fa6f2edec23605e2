import { useEffect, useRef } from "react";

/** Object URLs made for previews, by key; all are revoked when the owner goes away. */
export function useObjectUrls<K>() {
  const ref = useRef<Map<K, string> | null>(null);
  if (ref.current === null) ref.current = new Map();
  const urls = ref.current;
  useEffect(
    () => () => {
      for (const url of urls.values()) URL.revokeObjectURL(url);
      urls.clear();
    },
    [urls],
  );
  return {
    create(key: K, file: Blob): string {
      const url = URL.createObjectURL(file);
      urls.set(key, url);
      return url;
    },
    revoke(key: K) {
      const url = urls.get(key);
      if (url !== undefined) URL.revokeObjectURL(url);
      urls.delete(key);
    },
    revokeAll() {
      for (const url of urls.values()) URL.revokeObjectURL(url);
      urls.clear();
    },
  };
}
