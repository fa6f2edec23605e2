import type { ReactNode } from "react";
import { usePageTitle } from "@/lib/page-title";

/** Stands in for a screen that is not built yet, and says which screen will be there. */
export function ScreenPlaceholder({ title, children }: { title: string; children: ReactNode }) {
  usePageTitle(title);
  return (
    <section data-screen-placeholder="" className="mx-auto flex max-w-xl flex-col gap-2 px-4 py-12">
      <h1 className="font-heading text-xl font-semibold">{title}</h1>
      <p className="text-sm text-muted-foreground">{children}</p>
    </section>
  );
}
