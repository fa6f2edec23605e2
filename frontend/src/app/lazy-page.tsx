import { lazy, Suspense, useState, type ComponentType } from "react";
import { PageLoader } from "@/components/ui/page-loader";

export interface LazyPageComponent {
  (): React.JSX.Element;
  /** Starts loading the page's module (once); resolves when it is ready, and what it draws with too. */
  preload: () => Promise<unknown>;
}

/**
 * A page module loaded the first time its route is entered, with the loader shown meanwhile. A module
 * loaded ahead (`preload`) renders at once, without a frame of the loader. `drawsWith` is what else
 * the page loads for itself that a preload waits for as well (a page entered later renders without
 * waiting for it).
 */
export function lazyPage<M>(
  load: () => Promise<M>,
  pick: (module: M) => ComponentType,
  drawsWith?: (module: M) => Promise<unknown>,
): LazyPageComponent {
  let loaded: ComponentType | null = null;
  let pending: Promise<M> | null = null;
  const makeLazy = () => lazy(async () => ({ default: pick(await loadModule()) }));
  // A lazy component keeps its failure for good: after one, the next mount gets a fresh one, so that
  // the error screen's "Try again" loads the module anew.
  let current = makeLazy();
  const loadModule = () =>
    (pending ??= load().then(
      (module) => {
        loaded = pick(module);
        return module;
      },
      (failure: unknown) => {
        pending = null;
        current = makeLazy();
        throw failure;
      },
    ));
  const preload = () => loadModule().then((module) => drawsWith?.(module));
  function LazyPage() {
    // Decided once per mount, so that the page is never remounted when its module arrives.
    const [ready] = useState(() => loaded);
    const [Page] = useState(() => current);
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
