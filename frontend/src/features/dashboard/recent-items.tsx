import { ArrowRight, ChevronRight, ImageOff, Package, Plus, Tag as TagIcon } from "lucide-react";
import { Link } from "react-router";
import type { ItemSummary } from "@/api/records";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { useCategoryIcons, type CategoryIconFn } from "./category-icons";
import { formatItemAge } from "./format";
import { DASHBOARD_LINK } from "./link-text";

function Thumb({ item, categoryIcon }: { item: ItemSummary; categoryIcon: CategoryIconFn | null }) {
  const Icon = !item.category ? ImageOff : categoryIcon ? categoryIcon(item.category) : Package;
  return (
    <span className="flex size-10 shrink-0 items-center justify-center overflow-hidden rounded-md border bg-muted text-muted-foreground">
      {item.primary_image_thumb_url ? (
        <img src={item.primary_image_thumb_url} alt="" loading="lazy" className="size-full object-cover" />
      ) : (
        <Icon aria-hidden="true" className="size-4.5" />
      )}
    </span>
  );
}

export interface RecentItemsListProps {
  base: string;
  items: ItemSummary[] | undefined;
  loading: boolean;
  onAddItem: () => void;
  now: Date;
}

export function RecentItemsList({ base, items, loading, onAddItem, now }: RecentItemsListProps) {
  // The thumbnails wait for the icon table, which is normally there well before the items.
  const categoryIcon = useCategoryIcons();
  if (loading || (!categoryIcon && items !== undefined && items.length > 0))
    return (
      <div className="flex justify-center py-8">
        <Spinner label="Loading recent items" />
      </div>
    );
  if (!items || items.length === 0)
    return (
      <div className="flex flex-col items-center gap-2 py-6 text-center">
        <span className="flex size-12 items-center justify-center rounded-full bg-muted text-muted-foreground">
          <Package aria-hidden="true" className="size-5" />
        </span>
        <p className="font-medium">No items yet</p>
        <p className="text-sm text-muted-foreground">Add your first item to start building the catalogue.</p>
        <Button size="sm" onClick={onAddItem}>
          <Plus aria-hidden="true" data-icon="inline-start" />
          Add item
        </Button>
      </div>
    );
  return (
    <ul className="divide-y">
      {items.map((item) => (
        <li key={item.id}>
          <Link to={`${base}/items/${item.id}`} className="flex items-center gap-3 py-2 outline-none hover:bg-muted/50 focus-visible:bg-muted/50">
            <Thumb item={item} categoryIcon={categoryIcon} />
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">{item.name}</span>
              <span className="block truncate text-xs text-muted-foreground">{item.sub_text || item.category?.name || "Uncategorised"}</span>
            </span>
            <span className="hidden shrink-0 items-center gap-1 font-mono text-xs text-muted-foreground sm:inline-flex">
              <TagIcon aria-hidden="true" className="size-3" />
              {item.item_tag}
            </span>
            <span className="hidden w-16 shrink-0 text-right text-xs text-muted-foreground md:inline">{formatItemAge(item.created_at, now)}</span>
            <ChevronRight aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
          </Link>
        </li>
      ))}
      <li>
        <Link to={`${base}/items`} className={`flex pt-2 ${DASHBOARD_LINK}`}>
          See all items
          <ArrowRight aria-hidden="true" className="size-3.5" />
        </Link>
      </li>
    </ul>
  );
}

export function RecentItemsSection(props: RecentItemsListProps) {
  return (
    <Card role="region" aria-label="Recently added items" className="min-w-0">
      <div className="flex items-start justify-between gap-3 px-4">
        <div className="min-w-0">
          <h2 className="font-heading text-base font-semibold">Recently added</h2>
          <p className="text-sm text-muted-foreground">The latest six items to land in the database.</p>
        </div>
        <Link to={`${props.base}/items`} className={`inline-flex shrink-0 ${DASHBOARD_LINK}`}>
          See all
          <ArrowRight aria-hidden="true" className="size-3.5" />
        </Link>
      </div>
      <div className="px-4">
        <RecentItemsList {...props} />
      </div>
    </Card>
  );
}
