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
  const loadModule = () =>
    (pending ??= load().then(
      (module) => {
        loaded = pick(module);
        return module;
      },
      (failure: unknown) => {
        pending = null;
        throw failure;
      },
    ));
  const preload = () => loadModule().then((module) => drawsWith?.(module));
  const Page = lazy(async () => ({ default: pick(await loadModule()) }));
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
