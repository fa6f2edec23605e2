import { Link } from "react-router";
import { ChevronRight } from "lucide-react";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { cn } from "@/lib/utils";
import { DATABASE_TILES, METADATA_TILES, type SettingsTileSpec } from "./database-settings/settings-tiles";

function SettingsSectionHeading({ id, title, description }: { id: string; title: string; description: string }) {
  return (
    <div className="flex flex-col gap-1">
      <h2 id={id} className="font-mono text-xs font-semibold tracking-[0.08em] text-muted-foreground uppercase">
        {title}
      </h2>
      <p className="text-sm text-muted-foreground">{description}</p>
    </div>
  );
}

const tileLink = cn(
  "group/tile flex min-w-0 items-center rounded-2xl border bg-card text-card-foreground outline-none transition-colors",
  "shadow-(--shadow-card) hover:border-primary/40 hover:bg-muted/40 focus-visible:ring-[3px] focus-visible:ring-ring/50 dark:shadow-(--shadow-card-dark)",
);

function TileChevron() {
  return (
    <ChevronRight
      aria-hidden="true"
      className="size-4 shrink-0 text-muted-foreground transition-transform group-hover/tile:translate-x-0.5"
    />
  );
}

function SettingsTile({ tile, base }: { tile: SettingsTileSpec; base: string }) {
  const Icon = tile.icon;
  return (
    <Link to={`${base}/${tile.to}`} className={cn(tileLink, "gap-4 p-4")} data-slot="settings-tile">
      <span className="flex size-10 shrink-0 items-center justify-center rounded-xl bg-primary/10 text-primary">
        <Icon aria-hidden="true" className="size-5" />
      </span>
      <span className="flex min-w-0 flex-1 flex-col gap-0.5">
        <span className="font-heading text-base font-semibold">{tile.title}</span>
        <span className="text-sm text-muted-foreground">{tile.description}</span>
      </span>
      <TileChevron />
    </Link>
  );
}

function MetadataTile({ tile, base }: { tile: SettingsTileSpec; base: string }) {
  const Icon = tile.icon;
  return (
    <Link to={`${base}/${tile.to}`} className={cn(tileLink, "gap-3 px-3.5 py-3")} data-slot="metadata-tile">
      <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-muted text-muted-foreground">
        <Icon aria-hidden="true" className="size-4" />
      </span>
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="text-sm font-semibold">{tile.title}</span>
        <span className="text-xs text-muted-foreground">{tile.description}</span>
      </span>
      <TileChevron />
    </Link>
  );
}

export function DatabaseSettingsPage() {
  const database = useDatabase();
  usePageTitle(`Settings · ${database.name}`);
  const base = `/databases/${database.id}`;
  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-8">
      <section aria-labelledby="settings-database-heading" className="flex flex-col gap-4">
        <SettingsSectionHeading
          id="settings-database-heading"
          title="Database"
          description="Members, printing, and database-wide preferences."
        />
        <div className="grid gap-3 sm:grid-cols-2">
          {DATABASE_TILES.map((tile) => (
            <SettingsTile key={tile.to} tile={tile} base={base} />
          ))}
        </div>
      </section>
      <section aria-labelledby="settings-metadata-heading" className="flex flex-col gap-4">
        <SettingsSectionHeading
          id="settings-metadata-heading"
          title="Item metadata"
          description="Lookup tables that drive dropdowns and filters across your items."
        />
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {METADATA_TILES.map((tile) => (
            <MetadataTile key={tile.to} tile={tile} base={base} />
          ))}
        </div>
      </section>
    </div>
  );
}
