import { HandHeart } from "lucide-react";
import { Link } from "react-router";
import type { ActiveLoan } from "@/api/records";
import { DashboardListCard } from "./dashboard-list-card";
import { loanAgeText } from "./format";

const SHOWN = 5;

export function OutOnLoanCard({ base, loans, loading, now }: { base: string; loans: ActiveLoan[] | undefined; loading: boolean; now: Date }) {
  const list = loans ?? [];
  const shown = list.slice(0, SHOWN);
  return (
    <DashboardListCard
      icon={HandHeart}
      tone="primary"
      title="Out on loan"
      description="Items that haven't been returned yet."
      total={list.length}
      visible={shown.length}
      loading={loading}
      emptyMessage="Nothing's out on loan right now."
      footerTo={`${base}/items?loan=active`}
    >
      <ul className="divide-y">
        {shown.map((loan) => (
          <li key={loan.id}>
            <Link to={`${base}/items/${loan.item.id}`} className="block py-2 hover:bg-muted/50">
              <span className="block truncate text-sm font-medium">{loan.item.name}</span>
              <span className="block truncate text-xs text-muted-foreground">
                Loaned to {loan.borrower.name} · {loanAgeText(loan.loaned_on, now)}
              </span>
            </Link>
          </li>
        ))}
      </ul>
    </DashboardListCard>
  );
}
