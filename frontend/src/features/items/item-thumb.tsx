import type { ItemSummary } from "@/api/records";
import { categoryIcon } from "@/components/inputs/category-icon";
import { cn } from "@/lib/utils";

/** The item's thumbnail, else its category's icon. */
export function ItemThumb({ item, className }: { item: ItemSummary; className?: string }) {
  const Icon = categoryIcon(item.category);
  return (
    <span
      className={cn(
        "flex size-10 shrink-0 items-center justify-center overflow-hidden rounded-md border bg-muted text-muted-foreground",
        className,
      )}
    >
      {item.primary_image_thumb_url ? (
        <img src={item.primary_image_thumb_url} alt="" loading="lazy" className="size-full object-cover" />
      ) : (
        <Icon aria-hidden="true" className="size-4.5" />
      )}
    </span>
  );
}
