import { useQueries } from "@tanstack/react-query";
import { useDatabase, useOpenAddItem } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { BreakdownCard } from "./breakdown-card";
import { categoryIconsLoaded } from "./category-icons";
import { DashboardSummary } from "./dashboard-summary";
import { OutOnLoanCard } from "./out-on-loan-card";
import { dashboardQueries } from "./queries";
import { RecentItemsSection } from "./recent-items";
import { TagsInUseCard } from "./tags-in-use-card";
import { WarrantyAlertCard } from "./warranty-alert-card";

/** What the page draws with besides its module: the recent items' icon table. */
export const dashboardPageReady = categoryIconsLoaded;

export function DatabaseDashboardPage() {
  const database = useDatabase();
  const openAddItem = useOpenAddItem();
  usePageTitle(database.name);
  const db = database.id;
  const base = `/databases/${db}`;
  // One useQueries call: all six requests start in the same render, none waits for another. A failed
  // request shows as no data: the cards have no error texts.
  const [recent, stats, loans, expiring, expired, tags] = useQueries({ queries: dashboardQueries(db) });
  const now = new Date();
  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-4 p-4 sm:p-6">
      <DashboardSummary databaseName={database.name} stats={stats.data} loading={stats.isPending} onAddItem={openAddItem} />
      <div className="grid gap-4 lg:grid-cols-2">
        <RecentItemsSection
          base={base}
          items={recent.data?.items}
          loading={recent.isPending}
          onAddItem={openAddItem}
          now={now}
        />
        <BreakdownCard stats={stats.data} loading={stats.isPending} />
      </div>
      <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
        <OutOnLoanCard base={base} loans={loans.data} loading={loans.isPending} now={now} />
        <WarrantyAlertCard base={base} status="expiring_soon" result={expiring.data} loading={expiring.isPending} now={now} />
        <WarrantyAlertCard base={base} status="recently_expired" result={expired.data} loading={expired.isPending} now={now} />
      </div>
      <TagsInUseCard base={base} tags={tags.data} loading={tags.isPending} />
    </div>
  );
}
