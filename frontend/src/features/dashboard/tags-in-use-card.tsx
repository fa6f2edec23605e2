import { Tag as TagIcon } from "lucide-react";
import { Link } from "react-router";
import type { Tag } from "@/api/records";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/utils";
import { tagChipSize } from "./format";

export function TagsInUseCard({ base, tags, loading }: { base: string; tags: Tag[] | undefined; loading: boolean }) {
  const chips = tagChipSize(tags ?? []);
  return (
    <Card role="region" aria-label="Top tags">
      <div className="flex items-start gap-3 px-4">
        <TagIcon aria-hidden="true" className="mt-1 size-4 text-muted-foreground" />
        <div className="min-w-0">
          <h2 className="font-heading text-base font-semibold">Tags in use</h2>
          <p className="text-sm text-muted-foreground">Most-used tags first; size scales with item count.</p>
        </div>
      </div>
      <div className="px-4">
        {loading ? (
          <div className="flex justify-center py-4">
            <Spinner label="Loading tags..." />
          </div>
        ) : chips.length === 0 ? (
          <p className="py-4 text-sm text-muted-foreground">No tags yet — apply tags to items to see them here.</p>
        ) : (
          <ul className="flex flex-wrap gap-2">
            {chips.map(({ tag, sizeClass }) => (
              <li key={tag.id} className="min-w-0 max-w-full">
                <Link
                  to={`${base}/items?tag=${tag.id}`}
                  title={tag.items_count === 1 ? "1 item" : `${tag.items_count} items`}
                  className={cn("inline-flex max-w-full items-baseline gap-1.5 rounded-full border px-3 py-1 hover:bg-muted", sizeClass)}
                >
                  <span className="truncate">{tag.name}</span>
                  <span className="text-[0.7rem] font-normal text-muted-foreground tabular-nums">{tag.items_count}</span>
                </Link>
              </li>
            ))}
          </ul>
        )}
      </div>
    </Card>
  );
}
