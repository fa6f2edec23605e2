import type { Item, ItemImage } from "@/api/records";
import { AmbientPhoto } from "@/components/ui/ambient-photo";
import { Badge } from "@/components/ui/badge";
import { Card } from "@/components/ui/card";
import { categoryIcon } from "@/components/inputs/category-icon";
import { TagList } from "@/components/inputs/tag-list";
import { OptionsMenu, type OptionsMenuProps } from "./options-menu";
import { heroImages } from "./primary-image";
import { TrackingChips } from "./tracking-chips";

export interface ItemHeaderProps extends Omit<OptionsMenuProps, "item"> {
  item: Item;
  onOpenImage: (image: ItemImage) => void;
}

export function ItemHeader({ item, onOpenImage, ...menu }: ItemHeaderProps) {
  const { primary, heroSrc, others } = heroImages(item);
  const CategoryIcon = categoryIcon(item.category);
  const openHero = () => (primary ? onOpenImage(primary) : menu.onEdit("images"));
  const heroClasses =
    "relative size-44 shrink-0 overflow-hidden rounded-xl sm:size-56 outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50";
  return (
    <Card className="gap-0 py-0" data-slot="item-header">
      <div className="flex flex-col gap-5 p-4 md:flex-row md:items-start sm:p-5">
        {heroSrc ? (
          <button
            type="button"
            onClick={openHero}
            aria-label={primary ? "View larger image" : "Add item images"}
            className={`${heroClasses} bg-muted`}
          >
            <AmbientPhoto src={heroSrc} alt={item.name} />
          </button>
        ) : (
          <button
            type="button"
            onClick={openHero}
            aria-label="Add item images"
            className={`${heroClasses} flex items-center justify-center border-2 border-dashed border-border text-muted-foreground hover:bg-muted/50`}
          >
            <CategoryIcon aria-hidden="true" className="size-12" />
          </button>
        )}
        <div className="flex min-w-0 flex-1 flex-col gap-3">
          <div className="flex items-start justify-between gap-3">
            <div className="flex min-w-0 flex-wrap items-center gap-1.5">
              <Badge variant="soft-accent">{item.item_tag}</Badge>
              {item.category ? <Badge variant="soft-primary">{item.category.name}</Badge> : null}
            </div>
            <OptionsMenu item={item} {...menu} />
          </div>
          <div className="min-w-0">
            <h1 className="font-heading text-2xl font-semibold tracking-[-0.01em] break-words">{item.name}</h1>
            {item.sub_text ? <p className="mt-1 text-sm break-words text-muted-foreground">{item.sub_text}</p> : null}
          </div>
          <TagList tags={item.tags} limit={6} linkBase={`/databases/${item.database.id}`} />
          <TrackingChips item={item} onEdit={() => menu.onEdit("tracking")} />
        </div>
      </div>
      {others.length > 0 ? (
        <ul aria-label="More images" className="flex gap-2 overflow-x-auto border-t px-4 py-3 sm:px-5">
          {others.map((image) => (
            <li key={image.id} className="shrink-0">
              <button
                type="button"
                aria-label="View image"
                onClick={() => onOpenImage(image)}
                className="block h-16 max-w-24 overflow-hidden rounded-md border bg-muted outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
              >
                <img src={image.thumb_url} alt="" className="h-16 w-auto max-w-24 object-cover" />
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </Card>
  );
}
