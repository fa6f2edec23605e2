import type { Item, ItemImage } from "@/api/records";

export interface HeroImages {
  primary: ItemImage | null;
  heroSrc: string | null;
  others: ItemImage[];
}

/** The first image marked primary, else the first image; the hero shows its medium size. */
export function heroImages(item: Pick<Item, "images" | "primary_image_url">): HeroImages {
  const primary = item.images.find((image) => image.primary) ?? item.images[0] ?? null;
  const heroSrc = primary?.medium_url || item.primary_image_url || null;
  return { primary, heroSrc, others: item.images.filter((image) => image !== primary) };
}
