import { memo } from "react";
import { CircleDot, Fingerprint, MapPin, ShieldAlert, type LucideIcon } from "lucide-react";
import type { ItemSummary } from "@/api/records";
import { categoryIcon } from "@/components/inputs/category-icon";
import { AmbientPhoto } from "@/components/ui/ambient-photo";
import { badgeVariants } from "@/components/ui/badge";
import { Card } from "@/components/ui/card";
import { LightCheckbox } from "@/components/ui/light-checkbox";
import { assigneeTypeIcon } from "@/lib/reference-types";
import { cn } from "@/lib/utils";
import { IconSprite, spriteIcon, uniqueIcons } from "./icon-sprite";
import { useItemLinks, type ItemLinks } from "./item-links";
import { cardBackground } from "./list-math";
import { visibleSelection, type ItemListViewProps } from "./list-view-props";
import { useFocusRestore, useListKeys } from "./use-list-behaviour";

/** The warranty badge of a card: only for the three statuses worth a glance. */
export function cardWarrantyBadge(status: string): { label: string; variant: "soft-warning" | "soft-destructive" } | null {
  if (status === "expiring_soon") return { label: "Expiring", variant: "soft-warning" };
  if (status === "recently_expired") return { label: "Just expired", variant: "soft-destructive" };
  if (status === "expired") return { label: "Expired", variant: "soft-destructive" };
  return null;
}

const CARD_ICONS: LucideIcon[] = [CircleDot, MapPin, ShieldAlert, Fingerprint];

// Every class list of a card is merged once here, not once per card.
const CARD = cn(
  "group/item relative flex flex-col overflow-hidden rounded-xl border bg-card transition-shadow hover:shadow-md",
  "data-selected:border-primary/60 data-selected:ring-1 data-selected:ring-primary/40",
);
const CARD_HIGHLIGHTED = cn(CARD, "ring-2 ring-primary/70");
// The card clips what leaves it, so the focus outline is drawn just inside its edge, with a band in
// the page colour inside it: over a photo of any colour one of the two stands out.
const CARD_LINK = "absolute inset-0 z-10 rounded-xl focus-visible:ring-4 focus-visible:ring-background focus-visible:ring-inset";
const BOX_CORNER = cn(
  // 3 px around the 18 px box keep the card's link 24 px away from its centre.
  "absolute top-2 left-2 z-20 rounded-sm bg-card/90 p-[3px] opacity-0 shadow-sm transition-opacity",
  "group-hover/item:opacity-100 group-focus-within/item:opacity-100",
);
const BOX_CORNER_SHOWN = cn(BOX_CORNER, "opacity-100");
// The badge sits on the card's picture, so its tint is laid over the card colour, not over the picture:
// over a photo of the icon's own colour the icon keeps standing out.
const WARRANTY_BADGE = {
  "soft-warning": cn(badgeVariants({ variant: "soft-warning" }), "absolute top-2 right-2 bg-card bg-linear-to-r from-warning/18 to-warning/18 px-1.5"),
  "soft-destructive": cn(
    badgeVariants({ variant: "soft-destructive" }),
    "absolute top-2 right-2 bg-card bg-linear-to-r from-destructive/10 to-destructive/10 px-1.5",
  ),
};
const TAG_BADGE = cn(badgeVariants({ variant: "soft-accent" }), "absolute bottom-2 left-2 bg-card/85 backdrop-blur-sm");
const TAG_CHIP = cn(badgeVariants({ variant: "outline" }), "h-4 max-w-full px-1.5 text-[10px]");
const MORE_CHIP = cn(badgeVariants({ variant: "outline" }), "h-4 px-1.5 text-[10px]");

interface ItemCardProps {
  item: ItemSummary;
  links: ItemLinks;
  selected: boolean;
  highlighted: boolean;
  onItemSelectionChange: (id: number, selected: boolean) => void;
}

// Memoised: a selection change renders the cards whose box changed, not the page.
const ItemCard = memo(function ItemCard({ item, links, selected, highlighted, onItemSelectionChange }: ItemCardProps) {
  const Icon = categoryIcon(item.category);
  const warranty = cardWarrantyBadge(item.warranty_status);
  const AssigneeIcon = assigneeTypeIcon(item.assignee?.type);
  const facts = [
    item.status ? { icon: CircleDot, text: item.status.name } : null,
    item.location ? { icon: MapPin, text: item.location.name } : null,
    item.assignee ? { icon: AssigneeIcon, text: item.assignee.name } : null,
  ].filter((fact) => fact !== null);
  const tags = item.tags.slice(0, 3);
  return (
    <div
      data-item-row-id={item.id}
      data-selected={selected ? "" : undefined}
      className={highlighted ? CARD_HIGHLIGHTED : CARD}
    >
      <a
        href={`${links.base}/${item.id}`}
        aria-label={item.name}
        data-item-id={item.id}
        onClick={links.onClick}
        data-focus="inset"
        className={CARD_LINK}
      />
      <div className="relative aspect-square overflow-hidden" style={{ backgroundImage: cardBackground(item.category?.id) }}>
        {item.primary_image_thumb_url ? (
          <AmbientPhoto src={item.primary_image_thumb_url} alt="" />
        ) : (
          <span className="flex size-full items-center justify-center">
            {spriteIcon(Icon, "size-10 text-foreground/25")}
          </span>
        )}
        <span className={selected ? BOX_CORNER_SHOWN : BOX_CORNER}>
          <LightCheckbox
            aria-label={`Select ${item.name}`}
            checked={selected}
            onCheckedChange={(checked) => onItemSelectionChange(item.id, checked)}
          />
        </span>
        {warranty ? (
          // An icon only: as an image it carries its label as a name that assistive technology reads.
          <span
            data-slot="badge"
            data-variant={warranty.variant}
            role="img"
            aria-label={warranty.label}
            title={warranty.label}
            className={WARRANTY_BADGE[warranty.variant]}
          >
            {spriteIcon(ShieldAlert)}
          </span>
        ) : null}
        <span data-slot="badge" data-variant="soft-accent" className={TAG_BADGE}>
          {spriteIcon(Fingerprint)}
          {item.item_tag}
        </span>
      </div>
      <div className="flex flex-1 flex-col gap-1 p-2.5">
        <p className="line-clamp-2 text-sm leading-snug font-medium break-words">{item.name}</p>
        {item.category ? (
          <p className="flex min-w-0 items-center gap-1 text-xs text-muted-foreground">
            {spriteIcon(Icon, "size-3 shrink-0")}
            <span className="truncate">
              {item.category.name}
              {item.sub_text ? ` · ${item.sub_text}` : ""}
            </span>
          </p>
        ) : (
          <p className="truncate text-xs text-muted-foreground">{item.sub_text || "Item"}</p>
        )}
        {facts.length > 0 ? (
          <p className="flex min-w-0 flex-wrap items-center gap-x-2 gap-y-0.5 text-xs text-muted-foreground">
            {facts.map(({ icon: FactIcon, text }) => (
              <span key={text} className="flex min-w-0 items-center gap-1">
                {spriteIcon(FactIcon, "size-3 shrink-0")}
                <span className="truncate">{text}</span>
              </span>
            ))}
          </p>
        ) : null}
        {tags.length > 0 ? (
          <div className="mt-auto flex flex-wrap gap-1 pt-1">
            {tags.map((tag) => (
              <span key={tag.id} data-slot="badge" data-variant="outline" className={TAG_CHIP}>
                <span className="truncate">{tag.name}</span>
              </span>
            ))}
            {item.tags.length > 3 ? (
              <span data-slot="badge" data-variant="outline" className={MORE_CHIP}>
                +{item.tags.length - 3}
              </span>
            ) : null}
          </div>
        ) : null}
      </div>
    </div>
  );
});

/** One page of search results as a grid of cards. */
export function ItemCardGrid({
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
    ...CARD_ICONS,
    ...items.map((item) => categoryIcon(item.category)),
    ...items.map((item) => assigneeTypeIcon(item.assignee?.type)),
  ]);
  return (
    <Card data-slot="item-card-grid" className="gap-0 py-0">
      <IconSprite icons={icons} />
      <div className="flex items-center gap-3 border-b bg-muted/40 px-3 py-2">
        <LightCheckbox
          aria-label={header.label}
          checked={header.checked}
          indeterminate={header.indeterminate}
          onCheckedChange={onVisibleSelectionChange}
        />
        <span className="font-mono text-[10px] tracking-[0.06em] text-foreground/70 uppercase">
          {items.length} {items.length === 1 ? "item" : "items"} on this page
        </span>
      </div>
      <div
        ref={bodyRef}
        className="grid grid-cols-2 gap-3 p-3 sm:grid-cols-3 lg:grid-cols-4 xl:grid-cols-5 2xl:grid-cols-6"
      >
        {items.map((item) => (
          <ItemCard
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
