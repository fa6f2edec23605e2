import { lazy, Suspense, type ComponentType } from "react";
import { PageLoader } from "@/components/ui/page-loader";

/** A page module loaded the first time its route is entered, with the loader shown meanwhile. */
export function lazyPage<M>(load: () => Promise<M>, pick: (module: M) => ComponentType) {
  const Page = lazy(async () => ({ default: pick(await load()) }));
  return function LazyPage() {
    return (
      <Suspense fallback={<PageLoader label="Loading..." />}>
        <Page />
      </Suspense>
    );
  };
}
