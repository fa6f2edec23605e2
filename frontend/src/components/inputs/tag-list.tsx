import type { Tag } from "@/api/records";
import { Badge } from "@/components/ui/badge";
import { cn } from "@/lib/utils";
import { TagChip } from "./tag-chip";

export interface TagListProps {
  tags: Pick<Tag, "id" | "name" | "color">[];
  limit?: number;
  compact?: boolean;
  className?: string;
  /** The database's path; each chip then links to the items with its tag. */
  linkBase?: string;
}

export function TagList({ tags, limit = 3, compact = false, className, linkBase }: TagListProps) {
  if (tags.length === 0) return null;
  const shown = tags.slice(0, limit);
  const rest = tags.length - shown.length;
  return (
    // Chips that are links stand 10 px apart: side by side at 4 px, each of these 20 px high targets
    // came closer to the next than the 24 px that a small target needs around it.
    <div data-slot="tag-list" className={cn("flex min-w-0 flex-wrap items-center gap-1", linkBase !== undefined && "gap-x-2.5", className)}>
      {shown.map((tag) => (
        <TagChip
          key={tag.id}
          tag={tag}
          compact={compact}
          {...(linkBase !== undefined ? { to: `${linkBase}/items?tag=${tag.id}` } : {})}
        />
      ))}
      {rest > 0 ? (
        <Badge variant="outline" className={cn(compact && "h-4 px-1.5 text-[10px]")}>
          +{rest}
        </Badge>
      ) : null}
    </div>
  );
}
