import { useQuery } from "@tanstack/react-query";
import type { Database } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { BrandLockup } from "@/components/ui/lockup";
import { usePageTitle } from "@/lib/page-title";
import { CreateDatabaseForm } from "./create-database-form";
import { DatabaseFrame } from "./database-frame";
import { DatabaseRow } from "./database-row";
import { NewDatabaseButton } from "./new-database-button";
import { databasesQuery } from "./queries";

/** `/databases`: the user's databases to open, or the onboarding when there is none yet. */
export function DatabasesPage() {
  usePageTitle("Databases");
  const databases = useQuery(databasesQuery());
  if (databases.isPending) {
    return <div className="flex min-h-screen items-center justify-center text-muted-foreground">Loading…</div>;
  }
  if (databases.isError) {
    return (
      <div className="flex min-h-screen items-center justify-center p-4">
        <Notice tone="error" title="Couldn't load your databases" className="max-w-md">
          {databases.error.message}
        </Notice>
      </div>
    );
  }
  return databases.data.length === 0 ? <DatabaseOnboarding /> : <DatabasePicker databases={databases.data} />;
}

export function DatabaseOnboarding() {
  return (
    <DatabaseFrame>
      <BrandLockup className="h-7 self-start" />
      <div className="flex flex-col gap-3">
        <h1 className="font-heading text-3xl font-semibold tracking-[-0.02em]">Set up your first database.</h1>
        <p className="text-sm text-muted-foreground">
          A database is a shared catalogue — your family, your office or just you. Items, locations and people you
          track all live inside one. You can create more later.
        </p>
      </div>
      <CreateDatabaseForm />
    </DatabaseFrame>
  );
}

export function pickerSubtitle(count: number): string {
  return count === 1 ? "Open it to dive in, or create another." : "Open one to dive in, or create another.";
}

export function DatabasePicker({ databases }: { databases: Database[] }) {
  return (
    <DatabaseFrame>
      <BrandLockup className="h-7 self-start" />
      <div className="flex flex-col gap-3">
        <h1 className="font-heading text-3xl font-semibold tracking-[-0.02em]">Pick a database.</h1>
        <p className="text-sm text-muted-foreground">{pickerSubtitle(databases.length)}</p>
      </div>
      <ul className="flex flex-col gap-2">
        {databases.map((database) => (
          <li key={database.id}>
            <DatabaseRow database={database} />
          </li>
        ))}
      </ul>
      <NewDatabaseButton />
    </DatabaseFrame>
  );
}
