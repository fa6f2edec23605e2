// Stand-in for the shared tag list until the inputs module provides it.
import { Link } from "react-router";
import type { Tag } from "@/api";

export function TagList({ tags, limit, hrefFor }: { tags: Tag[]; limit: number; hrefFor: (tag: Tag) => string }) {
  if (tags.length === 0) return null;
  const shown = tags.slice(0, limit);
  return (
    <ul aria-label="Tags" className="flex flex-wrap gap-1.5">
      {shown.map((tag) => (
        <li key={tag.id}>
          <Link to={hrefFor(tag)} className="inline-flex h-6 items-center rounded-full bg-muted px-2.5 text-xs font-medium hover:bg-muted/70">
            {tag.name}
          </Link>
        </li>
      ))}
      {tags.length > limit ? <li className="text-xs text-muted-foreground">+{tags.length - limit}</li> : null}
    </ul>
  );
}
