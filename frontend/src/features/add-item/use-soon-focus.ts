import { useEffect, type RefObject } from "react";

const SECOND_TRY_MS = 220;

/** Focuses the element at the next frame and again once the drawer's slide-in has settled. */
export function useSoonFocus(ref: RefObject<HTMLInputElement | null>, active: boolean, caretAtEnd = false) {
  useEffect(() => {
    if (!active) return;
    const focus = () => {
      const input = ref.current;
      if (!input) return;
      input.focus({ preventScroll: true });
      if (caretAtEnd) input.setSelectionRange(input.value.length, input.value.length);
    };
    const frame = requestAnimationFrame(focus);
    const timer = setTimeout(focus, SECOND_TRY_MS);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [ref, active, caretAtEnd]);
}
