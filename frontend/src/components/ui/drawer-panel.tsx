import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { cn } from "@/lib/utils";
import { Button } from "./button";
import { useEscapeStack } from "./escape-stack";
import { captureFocusOrigin, focusReturnTarget } from "./focus-return";
import { useFocusTrap } from "./focus-trap";
import { useScrollLock } from "./scroll-lock";

/** How long the slide in or out takes; a closing drawer unmounts after it. */
export const DRAWER_TRANSITION_MS = 180;

type DrawerPhase = "closed" | "opening" | "open" | "closing";

const widths = {
  sm: "sm:max-w-sm",
  md: "sm:max-w-md",
  lg: "sm:max-w-lg",
  xl: "sm:max-w-xl",
  "2xl": "sm:max-w-2xl",
  "3xl": "sm:max-w-3xl",
  "4xl": "sm:max-w-4xl",
} as const;

export type DrawerWidth = keyof typeof widths;

export interface DrawerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  width?: DrawerWidth;
  className?: string;
}

function useDrawerPhase(open: boolean): DrawerPhase {
  const [phase, setPhase] = useState<DrawerPhase>(open ? "opening" : "closed");
  useEffect(() => {
    if (open) {
      // Rendered off-screen first, moved in place two frames later, so the slide always runs.
      setPhase("opening");
      let second = 0;
      const first = requestAnimationFrame(() => {
        second = requestAnimationFrame(() => setPhase("open"));
      });
      return () => {
        cancelAnimationFrame(first);
        cancelAnimationFrame(second);
      };
    }
    setPhase((current) => (current === "closed" ? "closed" : "closing"));
    const timer = setTimeout(() => setPhase("closed"), DRAWER_TRANSITION_MS);
    return () => clearTimeout(timer);
  }, [open]);
  return phase;
}

export function Drawer({
  open,
  onOpenChange,
  title,
  description,
  children,
  footer,
  width = "md",
  className,
}: DrawerProps) {
  const phase = useDrawerPhase(open);
  const rendered = phase !== "closed";
  const shown = phase === "open";
  const panelRef = useRef<HTMLDivElement>(null);
  const focusOrigin = useRef<HTMLElement[] | null>(null);
  const titleId = useId();
  const descriptionId = useId();
  const onOpenChangeRef = useRef(onOpenChange);
  onOpenChangeRef.current = onOpenChange;

  useScrollLock(rendered);
  useEscapeStack(() => onOpenChangeRef.current(false), rendered);
  useFocusTrap(panelRef, open);

  // The opener is remembered as the drawer opens (a reopening during the close keeps the first one)
  // and gets the focus back when it closes.
  useEffect(() => {
    if (open) {
      focusOrigin.current ??= captureFocusOrigin();
      return;
    }
    const origin = focusOrigin.current;
    focusOrigin.current = null;
    if (origin === null) return;
    // Unless the closing action itself moved the focus elsewhere (such as into a dialog).
    const panel = panelRef.current;
    const active = document.activeElement;
    if (active === null || active === document.body || panel?.contains(active)) {
      focusReturnTarget(origin, panel)?.focus({ preventScroll: true });
    }
  }, [open]);

  useEffect(() => {
    if (phase === "opening") panelRef.current?.focus({ preventScroll: true });
  }, [phase]);

  if (!rendered) return null;

  return createPortal(
    <div
      data-slot="drawer"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      aria-describedby={description ? descriptionId : undefined}
      data-state={shown ? "open" : "closed"}
      className="fixed inset-0 z-40"
    >
      <button
        type="button"
        data-slot="drawer-backdrop"
        aria-label="Close drawer"
        tabIndex={-1}
        onClick={() => onOpenChangeRef.current(false)}
        className={cn(
          "absolute inset-0 cursor-default bg-black/40 transition-opacity duration-180 dark:bg-black/70",
          shown ? "opacity-100" : "opacity-0",
        )}
      />
      {/* The backdrop's blur. From sm it stops at the panel's edge and slides with it (a track the
          panel's size, the blur to its left): without a GPU the compositor blurs the whole blurred
          area again whenever anything over it changes, so a blur under the panel was redone on
          every key typed into it. */}
      <div
        aria-hidden="true"
        data-slot="drawer-backdrop-blur-track"
        className={cn(
          "pointer-events-none absolute inset-0 transition-transform duration-180 ease-out sm:left-auto sm:w-full",
          widths[width],
          shown ? "sm:translate-x-0" : "sm:translate-x-full",
        )}
      >
        <div
          data-slot="drawer-backdrop-blur"
          className={cn(
            "absolute inset-0 backdrop-blur-[2px] transition-opacity duration-180 sm:right-full sm:left-auto sm:w-screen",
            shown ? "opacity-100" : "opacity-0",
          )}
        />
      </div>
      <div
        ref={panelRef}
        data-slot="drawer-panel"
        tabIndex={-1}
        className={cn(
          "absolute inset-x-0 bottom-0 flex max-h-[calc(100dvh-0.75rem)] flex-col rounded-t-2xl border-t bg-card text-card-foreground shadow-lg outline-none",
          "transition-transform duration-180 ease-out",
          "sm:inset-y-0 sm:right-0 sm:left-auto sm:max-h-none sm:w-full sm:rounded-none sm:border-t-0 sm:border-l",
          widths[width],
          shown ? "translate-y-0 sm:translate-x-0" : "translate-y-full sm:translate-x-full sm:translate-y-0",
          className,
        )}
      >
        <div data-slot="drawer-header" className="flex items-start gap-3 border-b px-5 py-4 sm:px-6">
          <div className="min-w-0 flex-1">
            <h2 id={titleId} data-slot="drawer-title" className="font-heading text-lg font-semibold tracking-[-0.01em]">
              {title}
            </h2>
            {description ? (
              <p id={descriptionId} data-slot="drawer-description" className="mt-1 text-sm text-muted-foreground">
                {description}
              </p>
            ) : null}
          </div>
          <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={() => onOpenChangeRef.current(false)}>
            <X aria-hidden="true" />
          </Button>
        </div>
        <div data-slot="drawer-body" className="min-h-0 flex-1 overflow-y-auto px-5 py-4 sm:px-6">
          {children}
        </div>
        {footer ? (
          <div
            data-slot="drawer-footer"
            className="flex flex-col gap-2 border-t px-4 py-4 sm:flex-row sm:justify-end sm:px-6 [&>button]:w-full sm:[&>button]:w-auto"
          >
            {footer}
          </div>
        ) : null}
      </div>
    </div>,
    document.body,
  );
}
