import type { LucideIcon } from "lucide-react";
import { ArrowRight } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/utils";
import { DASHBOARD_LINK } from "./link-text";

export type CardTone = "primary" | "warning" | "destructive";

const TONE_CLASSES: Record<CardTone, string> = {
  primary: "bg-primary/10 text-primary",
  warning:
    "bg-[color-mix(in_oklab,#f2b23c_16%,transparent)] text-[#7a4e0c] dark:bg-[color-mix(in_oklab,#fac658_18%,transparent)] dark:text-[#fbd78a]",
  destructive: "bg-destructive/10 text-destructive",
};

export function ToneIcon({ icon: Icon, tone }: { icon: LucideIcon; tone: CardTone }) {
  return (
    <span className={cn("flex size-9 shrink-0 items-center justify-center rounded-lg", TONE_CLASSES[tone])}>
      <Icon aria-hidden="true" className="size-4.5" />
    </span>
  );
}

export interface DashboardListCardProps {
  icon: LucideIcon;
  tone: CardTone;
  title: string;
  description: string;
  total: number;
  visible: number;
  loading: boolean;
  emptyMessage: string;
  footerTo: string;
  children: ReactNode;
}

/** The frame of the loan and warranty cards: header with the count, the list, and a link to the rest.
 * A failed request reaches it as no data, so it shows the empty message. */
export function DashboardListCard(props: DashboardListCardProps) {
  const { icon, tone, title, description, total, visible, loading, emptyMessage, footerTo, children } = props;
  const loaded = !loading;
  return (
    <Card size="sm" aria-label={title} role="region" className="min-w-0">
      <div className="flex items-start gap-3 px-3">
        <ToneIcon icon={icon} tone={tone} />
        <div className="min-w-0 flex-1">
          <h3 className="font-heading text-sm font-semibold">{title}</h3>
          <p className="truncate text-xs text-muted-foreground">{description}</p>
        </div>
        {loaded && total > 0 ? <span className="font-mono text-2xl font-semibold tabular-nums">{total}</span> : null}
      </div>
      <div className="px-3">
        {loading ? (
          <div className="flex justify-center py-4">
            <Spinner label={`Loading ${title.toLowerCase()}...`} />
          </div>
        ) : total === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">{emptyMessage}</p>
        ) : (
          children
        )}
      </div>
      {loaded && total > visible ? (
        <div className="border-t px-3 pt-3">
          <Link to={footerTo} className={`inline-flex ${DASHBOARD_LINK}`}>
            Show {total - visible} more
            <ArrowRight aria-hidden="true" className="size-3.5" />
          </Link>
        </div>
      ) : null}
    </Card>
  );
}
