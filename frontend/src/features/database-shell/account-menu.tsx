import { forwardRef, useEffect, useId, useLayoutEffect, useRef, useState, type ComponentProps } from "react";
import { ChevronDown } from "lucide-react";
import { useQueryClient } from "@tanstack/react-query";
import type { Database, User } from "@/api/records";
import { useAuth } from "@/auth/auth-provider";
import { afterFirstScreen } from "./after-first-screen";

/** The avatar letter: of the name, else of the e-mail, else "?". */
export function avatarLetter(user: Pick<User, "name" | "email"> | null): string {
  const source = user?.name || user?.email || "?";
  return source.charAt(0).toUpperCase();
}

// The menu (and the popup machinery it brings) is not part of the shell's first screen: it loads
// once the first screen's requests have answered, and a click that comes first opens it as soon as
// it is there.
type Popup = typeof import("./account-menu-popup").AccountMenuPopup;
let loadedPopup: Popup | null = null;
let pendingPopup: Promise<Popup> | null = null;
export function loadAccountMenu(): Promise<Popup> {
  pendingPopup ??= import("./account-menu-popup").then(
    (module) => (loadedPopup = module.AccountMenuPopup),
    (failure: unknown) => {
      pendingPopup = null;
      throw failure;
    },
  );
  return pendingPopup;
}

export interface AccountMenuProps {
  database: Database;
  onOpenUserSettings: () => void;
  onOpenAbout: () => void;
}

const AccountTrigger = forwardRef<HTMLButtonElement, ComponentProps<"button"> & { database: Database }>(
  function AccountTrigger({ database, ...props }, ref) {
    const { user } = useAuth();
    const displayName = user?.name || user?.email || "";
    const textId = useId();
    const labelId = useId();
    // Its name begins with the names it shows, then what it is.
    return (
      <button
        ref={ref}
        type="button"
        aria-label="Account menu"
        aria-labelledby={`${textId} ${labelId}`}
        className="flex max-w-[46vw] min-w-0 items-center gap-2 rounded-md px-1.5 py-1 outline-none hover:bg-muted focus-visible:bg-muted data-popup-open:bg-muted"
        {...props}
      >
        <span id={textId} className="hidden min-w-0 flex-col items-end text-right md:flex">
          <span className="w-full truncate text-xs text-muted-foreground">{database.name}</span>{" "}
          <span className="w-full truncate text-sm font-medium">{displayName}</span>
        </span>
        {/* The letter is drawn, not written: a picture of the user, not part of the names the trigger shows. */}
        <span
          aria-hidden="true"
          data-letter={avatarLetter(user)}
          className="flex size-7 shrink-0 items-center justify-center rounded-sm bg-foreground font-mono text-sm text-background before:content-[attr(data-letter)]"
        />
        <ChevronDown aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
        <span id={labelId} hidden>
          Account menu
        </span>
      </button>
    );
  },
);

export function AccountMenu({ database, onOpenUserSettings, onOpenAbout }: AccountMenuProps) {
  const [Popup, setPopup] = useState<Popup | null>(() => loadedPopup);
  const [openFirst, setOpenFirst] = useState(false);
  const box = useRef<HTMLSpanElement>(null);
  const hadFocus = useRef(false);

  const queryClient = useQueryClient();
  useEffect(() => {
    if (Popup) return;
    let live = true;
    const cancel = afterFirstScreen(queryClient, () => {
      loadAccountMenu().then(
        (loaded) => live && setPopup(() => loaded),
        () => {},
      );
    });
    return () => {
      live = false;
      cancel();
    };
  }, [Popup, queryClient]);

  // The focus the stand-in trigger had moves to the real one that replaces it, before the next
  // key can reach the page's body.
  useLayoutEffect(() => {
    if (Popup && hadFocus.current) box.current?.querySelector("button")?.focus();
  }, [Popup]);

  const requestOpen = () => {
    setOpenFirst(true);
    loadAccountMenu().then(
      (loaded) => setPopup(() => loaded),
      () => {},
    );
  };

  if (Popup) {
    return (
      <span ref={box} className="contents">
        <Popup
          database={database}
          onOpenUserSettings={onOpenUserSettings}
          onOpenAbout={onOpenAbout}
          trigger={<AccountTrigger database={database} />}
          defaultOpen={openFirst}
        />
      </span>
    );
  }
  return (
    <span ref={box} className="contents">
      <AccountTrigger
        database={database}
        aria-haspopup="menu"
        aria-expanded={false}
        onFocus={() => (hadFocus.current = true)}
        onBlur={() => (hadFocus.current = false)}
        // The real trigger opens on the press, and that press may be the stand-in's while the
        // release lands on the real one that replaced it: both are a request to open. A click
        // also comes from Enter and Space. Either starts the loading again if it failed.
        onMouseDown={(event) => event.button === 0 && requestOpen()}
        onClick={requestOpen}
      />
    </span>
  );
}
