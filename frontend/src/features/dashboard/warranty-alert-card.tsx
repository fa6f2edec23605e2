import { Shield } from "lucide-react";
import { Link } from "react-router";
import type { ItemSearchResult } from "@/api/records";
import { DashboardListCard } from "./dashboard-list-card";
import { warrantyExpiryText } from "./format";
import type { WarrantyCardStatus } from "./queries";

const CARDS = {
  expiring_soon: {
    title: "Expiring soon",
    tone: "warning",
    description: "Warranties lapsing in the next month",
    empty: "Nothing about to lapse",
  },
  recently_expired: {
    title: "Recently expired",
    tone: "destructive",
    description: "Warranties that ran out in the last month",
    empty: "No fresh expiries",
  },
} as const;

export interface WarrantyAlertCardProps {
  base: string;
  status: WarrantyCardStatus;
  result: ItemSearchResult | undefined;
  loading: boolean;
  now: Date;
}

export function WarrantyAlertCard({ base, status, result, loading, now }: WarrantyAlertCardProps) {
  const card = CARDS[status];
  const items = result?.items ?? [];
  return (
    <DashboardListCard
      icon={Shield}
      tone={card.tone}
      title={card.title}
      description={card.description}
      total={result?.total_count ?? 0}
      visible={items.length}
      loading={loading}
      emptyMessage={card.empty}
      footerTo={`${base}/items?warranty=${status}`}
    >
      <ul className="divide-y">
        {items.map((item) => (
          <li key={item.id}>
            <Link to={`${base}/items/${item.id}`} className="flex items-center gap-2 py-2 hover:bg-muted/50">
              <span className="min-w-0 flex-1">
                <span className="block truncate text-sm font-medium">{item.name}</span>
                <span className="block truncate text-xs text-muted-foreground">
                  {warrantyExpiryText(item.effective_warranty_expires_on, card.tone, now)}
                </span>
              </span>
              <span className="shrink-0 rounded-sm border bg-muted px-1.5 py-0.5 font-mono text-[0.7rem]">{item.item_tag}</span>
            </Link>
          </li>
        ))}
      </ul>
    </DashboardListCard>
  );
}
