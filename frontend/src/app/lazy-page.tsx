import { lazy, Suspense, useState, type ComponentType } from "react";
import { PageLoader } from "@/components/ui/page-loader";

export interface LazyPageComponent {
  (): React.JSX.Element;
  /** Starts loading the page's module (once); resolves when it is ready. */
  preload: () => Promise<unknown>;
}

/**
 * A page module loaded the first time its route is entered, with the loader shown meanwhile. A module
 * loaded ahead (`preload`) renders at once, without a frame of the loader.
 */
export function lazyPage<M>(load: () => Promise<M>, pick: (module: M) => ComponentType): LazyPageComponent {
  let loaded: ComponentType | null = null;
  let pending: Promise<ComponentType> | null = null;
  const preload = () =>
    (pending ??= load().then(
      (module) => (loaded = pick(module)),
      (failure: unknown) => {
        pending = null;
        throw failure;
      },
    ));
  const Page = lazy(async () => ({ default: await preload() }));
  function LazyPage() {
    // Decided once per mount, so that the page is never remounted when its module arrives.
    const [ready] = useState(() => loaded);
    if (ready !== null) {
      const Loaded = ready;
      return <Loaded />;
    }
    return (
      <Suspense fallback={<PageLoader label="Loading..." />}>
        <Page />
      </Suspense>
    );
  }
  LazyPage.preload = preload;
  return LazyPage;
}
