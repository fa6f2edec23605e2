import { useEffect, type RefObject } from "react";

/** A drawer's first field takes the focus on the next frame and again once the slide has ended. */
export function useFieldFocus(ref: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const focus = () => ref.current?.focus({ preventScroll: true });
    const frame = requestAnimationFrame(focus);
    const timer = setTimeout(focus, 220);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [ref, active]);
}
