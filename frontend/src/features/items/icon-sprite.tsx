import { memo } from "react";
import type { LucideIcon } from "lucide-react";
import { cn } from "@/lib/utils";

// A list draws each icon as an empty box masked with the icon's outline, filled with the text
// colour; the outlines are written once, into a style sheet beside the list. A page of rows then
// creates no icon components and no SVG elements: WebKit builds a shadow tree for every <use> of a
// symbol, and on a page of a hundred rows styling those trees cost more than the rows themselves.
const classes = new Map<LucideIcon, string>();

/** The class that gives an element (or its ::before, through `--list-icon`) the icon's outline. */
export function iconClass(icon: LucideIcon): string {
  let name = classes.get(icon);
  if (name === undefined) {
    name = `item-list-icon-${classes.size}`;
    classes.set(icon, name);
  }
  return name;
}

type IconNode = [tag: string, attributes: Record<string, string | number>][];

/** The shapes of a lucide icon: its component renders the library's `Icon` with them. */
export function iconNodeOf(icon: LucideIcon): IconNode {
  const render = (icon as unknown as { render?: (props: object, ref: null) => { props?: { icon?: { node?: unknown } } } })
    .render;
  const node = render?.({}, null)?.props?.icon?.node;
  return Array.isArray(node) ? (node as IconNode) : [];
}

const escapeAttribute = (value: string) =>
  value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");

/** The icon as a stand-alone SVG document, drawn as lucide draws it (24-unit box, 2-unit stroke). */
export function iconSvg(icon: LucideIcon): string {
  const shapes = iconNodeOf(icon)
    .map(([tag, attributes]) => {
      const pairs = Object.entries(attributes)
        .filter(([name]) => name !== "key")
        .map(([name, value]) => ` ${name}="${escapeAttribute(String(value))}"`);
      return `<${tag}${pairs.join("")}/>`;
    })
    .join("");
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" stroke-width="2" ` +
    `stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`
  );
}

const ICON = "inline-block shrink-0 bg-current [mask:var(--list-icon)_center/contain_no-repeat]";

/** An icon of the list's sheet; `className` sizes and colours it (a badge's icons are size-3). */
export function spriteIcon(icon: LucideIcon, className = "size-3") {
  return <span aria-hidden="true" data-slot="list-icon" className={cn(ICON, iconClass(icon), className)} />;
}

/** The icons of a page, each once. */
export function uniqueIcons(icons: Iterable<LucideIcon>): LucideIcon[] {
  return [...new Set(icons)];
}

function sameIcons(a: { icons: readonly LucideIcon[] }, b: { icons: readonly LucideIcon[] }) {
  return a.icons.length === b.icons.length && b.icons.every((icon) => a.icons.includes(icon));
}

const rules = new Map<LucideIcon, string>();

function iconRule(icon: LucideIcon): string {
  let rule = rules.get(icon);
  if (rule === undefined) {
    rule = `.${iconClass(icon)}{--list-icon:url("data:image/svg+xml,${encodeURIComponent(iconSvg(icon))}")}`;
    rules.set(icon, rule);
  }
  return rule;
}

/** The outlines every `spriteIcon` of the list refers to. Renders again only when the set changes. */
export const IconSprite = memo(function IconSprite({ icons }: { icons: readonly LucideIcon[] }) {
  return <style>{icons.map(iconRule).join("\n")}</style>;
}, sameIcons);
