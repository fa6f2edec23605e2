import { forwardRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Plus, Search } from "lucide-react";
import type { Database } from "@/api/records";
import { Button } from "@/components/ui/button";
import { NativeInput } from "@/components/ui/native-input";
import { AccountMenu } from "./account-menu";
import { FetchIndicator } from "./fetch-indicator";
import { topBarSearchTarget } from "./top-bar-search";

export interface TopBarProps {
  database: Database;
  onAddItem: () => void;
  onOpenUserSettings: () => void;
  onOpenAbout: () => void;
}

/** "Add item", the item search, the fetch indicator and the account menu. */
export const TopBar = forwardRef<HTMLInputElement, TopBarProps>(function TopBar(
  { database, onAddItem, onOpenUserSettings, onOpenAbout },
  searchRef,
) {
  const navigate = useNavigate();
  const [text, setText] = useState("");
  const [searching, setSearching] = useState(false);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const field = event.currentTarget.querySelector("input");
    const typed = text;
    if (typed.trim() !== "") setSearching(true);
    const target = await topBarSearchTarget(database.id, typed);
    void navigate(target);
    setSearching(false);
    setText("");
    field?.blur();
  };

  return (
    <header className="sticky top-0 z-20 flex h-14 shrink-0 items-center gap-2 border-b bg-background/85 px-3 backdrop-blur md:px-4">
      <Button size="lg" aria-label="Add new item" onClick={onAddItem} className="shrink-0">
        <Plus aria-hidden="true" data-icon="inline-start" />
        <span className="hidden sm:inline">Add item</span>
      </Button>
      <form role="search" className="relative min-w-0 flex-1 sm:max-w-md" onSubmit={(event) => void submit(event)}>
        <Search aria-hidden="true" className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
        <NativeInput
          ref={searchRef}
          type="search"
          aria-label="Search items"
          placeholder="Search items"
          value={text}
          disabled={searching}
          onChange={(event) => setText(event.target.value)}
          className="h-9 pl-8"
        />
      </form>
      <div className="ml-auto flex items-center gap-1">
        <FetchIndicator />
        <AccountMenu database={database} onOpenUserSettings={onOpenUserSettings} onOpenAbout={onOpenAbout} />
      </div>
    </header>
  );
});
