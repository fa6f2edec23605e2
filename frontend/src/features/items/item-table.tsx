import { memo, useEffect } from "react";
import { CircleDot, Fingerprint, MapPin, PackageCheck, User, type LucideIcon } from "lucide-react";
import type { ItemSummary } from "@/api/records";
import { categoryIcon } from "@/components/inputs/category-icon";
import { badgeVariants } from "@/components/ui/badge";
import { Card } from "@/components/ui/card";
import { LightCheckbox } from "@/components/ui/light-checkbox";
import { assigneeTypeIcon } from "@/lib/reference-types";
import { cn } from "@/lib/utils";
import { IconSprite, iconClass, spriteIcon, uniqueIcons } from "./icon-sprite";
import { useItemLinks, type ItemLinks } from "./item-links";
import { visibleSelection, type ItemListViewProps } from "./list-view-props";
import { useFocusRestore, useListKeys } from "./use-list-behaviour";

const COLUMNS = "grid-cols-[2.5rem_1fr_auto] sm:grid-cols-[2.5rem_1.5fr_minmax(7rem,auto)_repeat(5,minmax(0,1fr))]";
const WIDE_TITLES = ["Status", "Location", "Condition", "Owner", "Assigned to"];
const ROW_ICONS: LucideIcon[] = [Fingerprint, CircleDot, MapPin, PackageCheck, User];

// Every class list of a row is merged once here, not once per row.
// The header's and a selected row's tints sit under muted text: their text is the foreground at
// 70 %, which keeps 4.5:1 on both.
const HEADER = cn(
  "grid items-center gap-x-3 bg-muted/40 py-2 pr-3 font-mono text-[10px] tracking-[0.06em] text-foreground/70 uppercase",
  COLUMNS,
);
const ROW = cn(
  "grid items-center gap-x-3 border-t pr-3 transition-colors hover:bg-muted/50 data-selected:bg-primary/5",
  "data-selected:[&_.text-muted-foreground]:text-foreground/70",
  COLUMNS,
);
const ROW_HIGHLIGHTED = `${ROW} ring-2 ring-primary/60 ring-inset`;
const LINK =
  "col-[2/-1] -mr-3 grid grid-cols-subgrid items-center py-2.5 pr-3 outline-none focus-visible:bg-muted/70 focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:ring-inset";
const THUMB =
  "flex size-10 shrink-0 items-center justify-center overflow-hidden rounded-md border bg-muted text-muted-foreground";
// The tag's tint laid on the card colour, not on the row: a selected row's tint under it took its
// text below 4.5:1.
const TAG_BADGE = cn(badgeVariants({ variant: "soft-accent" }), "bg-[color-mix(in_srgb,var(--accent)_10%,var(--card))]");
// A fact is one element, its icon drawn before the text: a page has five hundred of them, and
// each element more costs WebKit's style and layout pass a noticeable share of the page change.
const FACT = cn(
  "hidden min-w-0 truncate text-sm sm:block",
  "before:mr-1.5 before:inline-block before:size-3.5 before:bg-current before:align-[-0.15em] before:text-muted-foreground before:opacity-70 before:content-[''] before:[mask:var(--list-icon)_center/contain_no-repeat]",
);
const FACT_WITH_TEXT = `${FACT} text-foreground`;
const FACT_EMPTY = `${FACT} text-muted-foreground`;

function fact(icon: LucideIcon, text: string | undefined) {
  return <span className={`${text ? FACT_WITH_TEXT : FACT_EMPTY} ${iconClass(icon)}`}>{text || "—"}</span>;
}

/** The item's thumbnail, else its category's icon. */
function thumb(item: ItemSummary) {
  return (
    <span className={THUMB}>
      {item.primary_image_thumb_url ? (
        <img src={item.primary_image_thumb_url} alt="" loading="lazy" className="size-full object-cover" />
      ) : (
        spriteIcon(categoryIcon(item.category), "size-4.5")
      )}
    </span>
  );
}

interface ItemRowProps {
  item: ItemSummary;
  links: ItemLinks;
  selected: boolean;
  highlighted: boolean;
  onItemSelectionChange: (id: number, selected: boolean) => void;
}

// Memoised: a selection change renders the rows whose box changed, not the page.
const ItemRow = memo(function ItemRow({ item, links, selected, highlighted, onItemSelectionChange }: ItemRowProps) {
  const second = item.sub_text || item.category?.name || "Item";
  return (
    <div
      data-item-row-id={item.id}
      data-selected={selected ? "" : undefined}
      className={highlighted ? ROW_HIGHLIGHTED : ROW}
    >
      <span className="flex justify-center">
        <LightCheckbox
          aria-label={`Select ${item.name}`}
          checked={selected}
          onCheckedChange={(checked) => onItemSelectionChange(item.id, checked)}
        />
      </span>
      <a
        href={`${links.base}/${item.id}`}
        data-item-id={item.id}
        onClick={links.onClick}
        className={LINK}
      >
        <span className="flex min-w-0 items-center gap-3">
          {thumb(item)}
          <span className="min-w-0">
            <span data-slot="item-name" className="block truncate text-sm font-medium">
              {item.name}
            </span>
            <span className="block truncate text-xs text-muted-foreground">{second}</span>
          </span>
        </span>
        <span>
          <span data-slot="badge" data-variant="soft-accent" className={TAG_BADGE}>
            {spriteIcon(Fingerprint)}
            {item.item_tag}
          </span>
        </span>
        {fact(CircleDot, item.status?.name)}
        {fact(MapPin, item.location?.name)}
        {fact(PackageCheck, item.condition?.name)}
        {fact(User, item.owner?.name)}
        {fact(assigneeTypeIcon(item.assignee?.type), item.assignee?.name)}
      </a>
    </div>
  );
});

/** One page of search results as a table. */
export function ItemTable({
  items,
  databaseId,
  bodyRef,
  restoreLastFocus,
  selectedItemIds,
  onItemSelectionChange,
  onVisibleSelectionChange,
}: ItemListViewProps) {
  useListKeys({ listRef: bodyRef, selectedItemIds, onItemSelectionChange });
  const highlighted = useFocusRestore(bodyRef, databaseId, restoreLastFocus, items.length > 0);
  const links = useItemLinks(databaseId);
  const header = visibleSelection(items, selectedItemIds);
  const icons = uniqueIcons([
    ...ROW_ICONS,
    ...items.map((item) => categoryIcon(item.category)),
    ...items.map((item) => assigneeTypeIcon(item.assignee?.type)),
  ]);
  // The end of the answer-to-paint time: the frame after the rows are in the document.
  useEffect(() => {
    const frame = requestAnimationFrame(() => performance.mark("items:table-painted"));
    return () => cancelAnimationFrame(frame);
  }, [items]);
  return (
    <Card data-slot="item-table" className="gap-0 py-0">
      <IconSprite icons={icons} />
      <div className={HEADER}>
        <span className="flex justify-center">
          <LightCheckbox
            aria-label={header.label}
            checked={header.checked}
            indeterminate={header.indeterminate}
            onCheckedChange={onVisibleSelectionChange}
          />
        </span>
        <span>Item</span>
        <span>Tag</span>
        {WIDE_TITLES.map((title) => (
          <span key={title} className="hidden sm:block">
            {title}
          </span>
        ))}
      </div>
      <div ref={bodyRef}>
        {items.map((item) => (
          <ItemRow
            key={item.id}
            item={item}
            links={links}
            selected={selectedItemIds.includes(item.id)}
            highlighted={highlighted === item.id}
            onItemSelectionChange={onItemSelectionChange}
          />
        ))}
      </div>
    </Card>
  );
}
