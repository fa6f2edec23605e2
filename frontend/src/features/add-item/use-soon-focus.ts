import { useEffect, type RefObject } from "react";
import { onceRendered, SECOND_TRY_MS } from "@/lib/drawer-field-focus";

/** Focuses the element at the first frame it is there and again once the drawer's slide-in has settled. */
export function useSoonFocus(ref: RefObject<HTMLInputElement | null>, active: boolean, caretAtEnd = false) {
  useEffect(() => {
    if (!active) return;
    const focus = () => {
      const input = ref.current;
      if (!input) return;
      input.focus({ preventScroll: true });
      if (caretAtEnd) input.setSelectionRange(input.value.length, input.value.length);
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stopLooking = onceRendered(
      () => ref.current,
      () => {
        focus();
        timer = setTimeout(focus, SECOND_TRY_MS);
      },
    );
    return () => {
      stopLooking();
      clearTimeout(timer);
    };
  }, [ref, active, caretAtEnd]);
}
