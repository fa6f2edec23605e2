import { useEffect, type RefObject } from "react";
import { focusTakenInside } from "@/lib/focus-taken";

/**
 * A drawer's first field takes the focus on the next frame and again once the slide has ended,
 * unless by then the user has moved it to another place in the field's form.
 */
export function useFieldFocus(ref: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const focus = () => ref.current?.focus({ preventScroll: true });
    const frame = requestAnimationFrame(focus);
    const timer = setTimeout(() => {
      const field = ref.current;
      if (!focusTakenInside(field?.closest("form") ?? null, field)) focus();
    }, 220);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [ref, active]);
}
