import type { ReactElement } from "react";
import { useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { Check, Info, LogOut, Monitor, Moon, Plus, Printer, Repeat, Sun, UserCog } from "lucide-react";
import type { Database } from "@/api/records";
import { isDesktopRuntime } from "@/api/shell";
import { useAuth } from "@/auth/auth-provider";
import {
  PopoverMenu,
  PopoverMenuItem,
  PopoverMenuLabel,
  PopoverMenuSeparator,
  PopoverMenuSub,
  PopoverMenuSubContent,
  PopoverMenuSubTrigger,
} from "@/components/ui/dropdown-menu";
import { useTheme, type ThemeMode } from "@/lib/theme";
import { databasesQuery } from "@/features/databases/queries";

const THEMES: { mode: ThemeMode; label: string; icon: typeof Sun }[] = [
  { mode: "light", label: "Light", icon: Sun },
  { mode: "dark", label: "Dark", icon: Moon },
  { mode: "system", label: "System", icon: Monitor },
];

export interface AccountMenuPopupProps {
  database: Database;
  onOpenUserSettings: () => void;
  onOpenAbout: () => void;
  trigger: ReactElement;
  defaultOpen: boolean;
}

/** The account menu itself, loaded after the shell's first screen. */
export function AccountMenuPopup({ database, onOpenUserSettings, onOpenAbout, trigger, defaultOpen }: AccountMenuPopupProps) {
  const { user, signOut } = useAuth();
  const navigate = useNavigate();
  const { mode, setThemeMode } = useTheme();
  const databases = useQuery(databasesQuery()).data ?? [];
  const desktop = isDesktopRuntime();
  return (
    <PopoverMenu trigger={trigger} defaultOpen={defaultOpen} align="end" overflow="visible" className="w-72 max-w-[calc(100vw-1rem)]">
      {(close) => {
        const act = (action: () => void) => () => {
          close();
          action();
        };
        return (
          <>
            {user ? (
              <>
                <PopoverMenuLabel className="flex flex-col gap-0.5">
                  <span className="truncate text-sm font-medium text-foreground">{user.name || user.email}</span>
                  <span className="truncate">{user.email}</span>
                </PopoverMenuLabel>
                <PopoverMenuSeparator />
              </>
            ) : null}
            <PopoverMenuItem onSelect={act(onOpenUserSettings)}>
              <UserCog aria-hidden="true" />
              User settings
            </PopoverMenuItem>
            {desktop ? (
              <PopoverMenuItem onSelect={act(() => void navigate("/desktop/printing"))}>
                <Printer aria-hidden="true" />
                Local printers
              </PopoverMenuItem>
            ) : null}
            <PopoverMenuSeparator />
            <PopoverMenuLabel>Appearance</PopoverMenuLabel>
            {THEMES.map(({ mode: choice, label, icon: Icon }) => (
              <PopoverMenuItem
                key={choice}
                role="menuitemradio"
                aria-checked={mode === choice}
                onSelect={act(() => setThemeMode(choice))}
              >
                <Icon aria-hidden="true" />
                {label}
                {mode === choice ? <Check aria-hidden="true" className="ml-auto" /> : null}
              </PopoverMenuItem>
            ))}
            <PopoverMenuSeparator />
            <PopoverMenuItem onSelect={act(onOpenAbout)}>
              <Info aria-hidden="true" />
              About
            </PopoverMenuItem>
            <PopoverMenuSeparator />
            <PopoverMenuSub>
              <PopoverMenuSubTrigger>
                <Repeat aria-hidden="true" />
                Switch database
              </PopoverMenuSubTrigger>
              <PopoverMenuSubContent side="left" className="w-64">
                <PopoverMenuLabel>Switch database</PopoverMenuLabel>
                {databases.map((entry) => (
                  <PopoverMenuItem
                    key={entry.id}
                    role="menuitemradio"
                    aria-checked={entry.id === database.id}
                    onSelect={act(() => void navigate(`/databases/${entry.id}`))}
                  >
                    <span className="min-w-0 truncate">{entry.name}</span>
                    {entry.id === database.id ? <Check aria-hidden="true" className="ml-auto" /> : null}
                  </PopoverMenuItem>
                ))}
                <PopoverMenuSeparator />
                <PopoverMenuItem onSelect={act(() => void navigate("/databases"))}>All databases</PopoverMenuItem>
                <PopoverMenuItem onSelect={act(() => void navigate("/databases"))}>
                  <Plus aria-hidden="true" />
                  New database
                </PopoverMenuItem>
              </PopoverMenuSubContent>
            </PopoverMenuSub>
            <PopoverMenuItem
              onSelect={act(async () => {
                await signOut();
                void navigate("/login", { replace: true });
              })}
            >
              <LogOut aria-hidden="true" />
              Sign out
            </PopoverMenuItem>
          </>
        );
      }}
    </PopoverMenu>
  );
}
