import { useCallback, useEffect, useId, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";

// The behaviour the three pickers share: a text field with a toggle button and a list below it.
// Each picker adds its own Enter, Tab and typing rules on top.

export interface ComboboxOptions {
  /** How many entries the list shows now (options and any offer). */
  count: number;
  /** Changes whenever the filter text or the offer changes; the first entry becomes active then. */
  resetKey: string;
  /** Called when the list closes by Escape, a press outside or the focus leaving the component. */
  onDismiss?: () => void;
}

export interface Combobox {
  open: boolean;
  active: number;
  setActive: (index: number) => void;
  openList: () => void;
  close: () => void;
  /** Closes the list as Escape, a press outside or leaving does. */
  dismiss: () => void;
  rootRef: React.RefObject<HTMLDivElement | null>;
  inputRef: React.RefObject<HTMLInputElement | null>;
  listId: string;
  optionId: (index: number) => string;
  /** Up, Down and Escape; true when the key was handled. */
  handleListKeys: (event: KeyboardEvent<HTMLInputElement>) => boolean;
  /** For the component's root: leaving it with the focus closes the list. */
  onRootBlur: (event: FocusEvent<HTMLDivElement>) => void;
  /** Focuses the field at the next animation frame. */
  focusFieldSoon: () => void;
}

export function useCombobox({ count, resetKey, onDismiss }: ComboboxOptions): Combobox {
  const [open, setOpen] = useState(false);
  const [active, setActiveState] = useState(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const baseId = useId();
  const listId = `${baseId}-list`;
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;
  const countRef = useRef(count);
  countRef.current = count;

  useEffect(() => setActiveState(0), [resetKey]);

  const clamp = (index: number) => Math.max(0, Math.min(index, countRef.current - 1));
  const setActive = useCallback((index: number) => setActiveState(clamp(index)), []);
  const openList = useCallback(() => {
    setOpen((wasOpen) => {
      if (!wasOpen) setActiveState(0);
      return true;
    });
  }, []);
  const close = useCallback(() => setOpen(false), []);
  const dismiss = useCallback(() => {
    setOpen(false);
    dismissRef.current?.();
  }, []);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (event.target instanceof Node && rootRef.current?.contains(event.target)) return;
      dismiss();
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    return () => document.removeEventListener("pointerdown", onPointerDown, true);
  }, [open, dismiss]);

  useEffect(() => {
    if (!open) return;
    document.getElementById(`${listId}-${active}`)?.scrollIntoView?.({ block: "nearest" });
  }, [open, active, listId]);

  const handleListKeys = (event: KeyboardEvent<HTMLInputElement>): boolean => {
    if (event.altKey || event.ctrlKey || event.metaKey) return false;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (!open) {
        setOpen(true);
        setActiveState(0);
      } else {
        setActiveState((current) => clamp(current + (event.key === "ArrowDown" ? 1 : -1)));
      }
      return true;
    }
    if (event.key === "Escape" && open) {
      // The list is what Escape closes: an enclosing drawer or dialog stays open.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      dismiss();
      return true;
    }
    return false;
  };

  const onRootBlur = (event: FocusEvent<HTMLDivElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    if (open) dismiss();
    else dismissRef.current?.();
  };

  // A chosen option's row is gone by the next frame, which leaves the focus nowhere: bring it back
  // to the field then, but never take it from wherever the user has moved on to in between.
  const focusFieldSoon = useCallback(() => {
    requestAnimationFrame(() => {
      const field = inputRef.current;
      if (!field) return;
      const current = document.activeElement;
      const nowhere = current === null || current === document.body;
      if (nowhere || rootRef.current?.contains(current)) field.focus();
    });
  }, []);

  return {
    open,
    active: clamp(active),
    setActive,
    openList,
    close,
    dismiss,
    rootRef,
    inputRef,
    listId,
    optionId: (index) => `${listId}-${index}`,
    handleListKeys,
    onRootBlur,
    focusFieldSoon,
  };
}
