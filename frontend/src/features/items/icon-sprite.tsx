import { memo } from "react";
import type { LucideIcon } from "lucide-react";

// A list draws each icon as a <use> of a symbol defined once beside it: a page of rows then
// creates no icon components and none of their path elements.
const ids = new Map<LucideIcon, string>();

function symbolId(icon: LucideIcon): string {
  let id = ids.get(icon);
  if (id === undefined) {
    id = `item-list-icon-${ids.size}`;
    ids.set(icon, id);
  }
  return id;
}

/** An icon drawn from the list's sprite; `className` sizes and colours it like the icon itself. */
export function spriteIcon(icon: LucideIcon, className?: string) {
  return (
    <svg aria-hidden="true" className={className}>
      <use href={`#${symbolId(icon)}`} />
    </svg>
  );
}

/** The icons of a page, each once. */
export function uniqueIcons(icons: Iterable<LucideIcon>): LucideIcon[] {
  return [...new Set(icons)];
}

function sameIcons(a: { icons: readonly LucideIcon[] }, b: { icons: readonly LucideIcon[] }) {
  return a.icons.length === b.icons.length && b.icons.every((icon) => a.icons.includes(icon));
}

/** The symbols every `spriteIcon` of the list refers to. Renders again only when the set changes. */
export const IconSprite = memo(function IconSprite({ icons }: { icons: readonly LucideIcon[] }) {
  return (
    <svg aria-hidden="true" className="pointer-events-none absolute size-0 overflow-hidden">
      {icons.map((Icon) => (
        <symbol key={symbolId(Icon)} id={symbolId(Icon)} viewBox="0 0 24 24">
          <Icon />
        </symbol>
      ))}
    </svg>
  );
}, sameIcons);
