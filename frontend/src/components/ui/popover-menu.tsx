// The menu as screens use it. The primitives' menu, positioning and dismissal code is a large share
// of a page's scripts and no first paint needs it: until it is there the trigger is a stand-in that
// looks and reads the same (a button with a menu), the code loads when the pointer or the focus
// reaches it, and a press or key on the stand-in opens the menu as soon as the code has arrived.
import {
  cloneElement,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type ComponentType,
  type KeyboardEvent,
  type MouseEvent,
  type ReactElement,
} from "react";
import type { PopoverMenuProps } from "./dropdown-menu";

export type { PopoverMenuItemProps, PopoverMenuProps } from "./dropdown-menu";

type MenuModule = typeof import("./dropdown-menu");
let loaded: MenuModule | null = null;
let pending: Promise<MenuModule> | null = null;

/** Loads the menu code once; a failed load is tried again by the next call. */
export function loadPopoverMenu(): Promise<MenuModule> {
  pending ??= import("./dropdown-menu").then(
    (module) => (loaded = module),
    (failure: unknown) => {
      pending = null;
      throw failure;
    },
  );
  return pending;
}

/** What the user did to the stand-in that the real trigger must do again. */
type Replay = { kind: "click" } | { kind: "key"; key: string };

const OPENING_KEYS = new Set(["ArrowDown", "ArrowUp"]);

type Handler<E> = ((event: E) => void) | undefined;
function chain<E>(own: Handler<E>, next: (event: E) => void) {
  return (event: E) => {
    own?.(event);
    next(event);
  };
}

/** A menu that keeps its own open state and reports every change. */
export function PopoverMenu(props: PopoverMenuProps) {
  const [menu, setMenu] = useState<MenuModule | null>(() => loaded);
  // A press before the code arrived: the menu mounts open, as the press would have left it.
  const [openOnArrival, setOpenOnArrival] = useState(props.defaultOpen ?? false);
  const replay = useRef<Replay | null>(null);
  const hadFocus = useRef(false);
  const box = useRef<HTMLSpanElement>(null);

  const realTrigger = () => {
    const element = box.current?.firstElementChild;
    return element instanceof HTMLElement ? element : null;
  };
  const load = () => {
    loadPopoverMenu().then(setMenu, () => {});
  };
  useEffect(() => {
    if (!menu && props.defaultOpen) load();
    // Only the first mount's request to open counts, as with the real menu's own default.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The real trigger takes the stand-in's focus before the next key can reach the page...
  useLayoutEffect(() => {
    if (menu && (hadFocus.current || replay.current)) realTrigger()?.focus({ preventScroll: true });
  }, [menu]);
  // ...then does what the stand-in was asked to do. In a task of its own: the menu sets up its list
  // of items over the renders that follow its mount, and a keyboard opening must find them there to
  // highlight the item it would have. A key that reached the real trigger in between has opened the
  // menu already.
  useEffect(() => {
    if (!menu || !replay.current) return;
    const timer = setTimeout(() => {
      const wanted = replay.current;
      replay.current = null;
      const trigger = realTrigger();
      if (!wanted) return;
      if (!trigger || trigger.getAttribute("aria-expanded") === "true") return;
      if (wanted.kind === "click") trigger.click();
      else trigger.dispatchEvent(new globalThis.KeyboardEvent("keydown", { key: wanted.key, bubbles: true, cancelable: true }));
    }, 0);
    return () => clearTimeout(timer);
  }, [menu]);

  if (menu) {
    return (
      <span ref={box} className="contents">
        <menu.PopoverMenu {...props} defaultOpen={openOnArrival} />
      </span>
    );
  }

  const trigger = props.trigger as ReactElement<ComponentProps<"button">>;
  const own = trigger.props;
  return (
    <span ref={box} className="contents">
      {cloneElement(trigger, {
        "aria-haspopup": "menu",
        "aria-expanded": false,
        onPointerEnter: chain(own.onPointerEnter, load),
        // The focus only fetches the code: a keyboard opening goes through the replay, which
        // waits until the menu has set itself up.
        onFocus: chain(own.onFocus, () => {
          hadFocus.current = true;
          void loadPopoverMenu().catch(() => {});
        }),
        onBlur: chain(own.onBlur, () => (hadFocus.current = false)),
        // The real trigger opens on the press; the release may then land on it.
        onMouseDown: chain(own.onMouseDown, (event: MouseEvent) => {
          if (event.button !== 0) return;
          replay.current = null;
          setOpenOnArrival(true);
          load();
        }),
        // Enter and Space (and assistive technology) click without a pointer.
        onClick: chain(own.onClick, (event: MouseEvent) => {
          if (event.detail !== 0) return;
          replay.current = { kind: "click" };
          load();
        }),
        onKeyDown: chain(own.onKeyDown, (event: KeyboardEvent) => {
          if (!OPENING_KEYS.has(event.key) || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
          event.preventDefault();
          replay.current = { kind: "key", key: event.key };
          load();
        }),
      })}
    </span>
  );
}

type PartName =
  | "PopoverMenuItem"
  | "PopoverMenuLabel"
  | "PopoverMenuSeparator"
  | "PopoverMenuSub"
  | "PopoverMenuSubTrigger"
  | "PopoverMenuSubContent";

// The parts only render inside an open menu, so its code is there by then.
function menuPart<K extends PartName>(name: K) {
  type Props = ComponentProps<MenuModule[K]>;
  function Part(props: Props) {
    if (!loaded) throw new Error(`${name} rendered outside its menu.`);
    const Component = loaded[name] as ComponentType<object>;
    return <Component {...(props as object)} />;
  }
  Part.displayName = name;
  return Part;
}

export const PopoverMenuItem = menuPart("PopoverMenuItem");
export const PopoverMenuLabel = menuPart("PopoverMenuLabel");
export const PopoverMenuSeparator = menuPart("PopoverMenuSeparator");
export const PopoverMenuSub = menuPart("PopoverMenuSub");
export const PopoverMenuSubTrigger = menuPart("PopoverMenuSubTrigger");
export const PopoverMenuSubContent = menuPart("PopoverMenuSubContent");
