// The category icon table for the recent items' thumbnails. It is not needed to paint the dashboard,
// only once the items have arrived, so it loads beside the dashboard's requests (started when this
// module is evaluated) instead of with the first screen's scripts. A returning user's first screen
// asks for it ahead (index.html) and waits for it, so that the items are drawn with their icons at once.
import { useEffect, useState } from "react";
import { Package } from "lucide-react";

type CategoryIconModule = typeof import("@/components/inputs/category-icon");
export type CategoryIconFn = CategoryIconModule["categoryIcon"];

let loaded: CategoryIconFn | null = null;
// Should the module fail to load, every thumbnail shows the default box rather than a spinner for ever.
const fallback: CategoryIconFn = () => Package;
const loading: Promise<CategoryIconFn> = import("@/components/inputs/category-icon").then(
  (module) => (loaded = module.categoryIcon),
  () => (loaded = fallback),
);

/** The icon lookup once its module is there; null until then. */
export function useCategoryIcons(): CategoryIconFn | null {
  const [icons, setIcons] = useState<CategoryIconFn | null>(() => loaded);
  useEffect(() => {
    if (icons) return;
    let current = true;
    void loading.then((found) => {
      if (current) setIcons(() => found);
    });
    return () => {
      current = false;
    };
  }, [icons]);
  return icons;
}

/** Resolves once the icon table has loaded, or failed to. */
export function categoryIconsLoaded(): Promise<unknown> {
  return loading;
}
