import { useEffect, type RefObject } from "react";
import { focusFieldOnOpening } from "@/lib/drawer-field-focus";

/**
 * A drawer's first field takes the focus on the next frame and again once the slide has ended,
 * unless by then the user has moved it to another place in the field's form.
 */
export function useFieldFocus(ref: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    return focusFieldOnOpening(
      () => ref.current,
      () => ref.current?.closest("form") ?? null,
    );
  }, [ref, active]);
}
