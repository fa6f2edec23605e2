import type { Source } from "@/api/reference-lists";

/** The row's logo: the stored image, else a tile with the name's first character. */
export function SourceLogo({ source }: { source: Pick<Source, "name" | "logo_url"> }) {
  if (source.logo_url) {
    return <img src={source.logo_url} alt="" className="size-10 shrink-0 rounded-lg border object-cover" />;
  }
  const initial = Array.from(source.name)[0]?.toUpperCase() ?? "";
  return (
    <span
      aria-hidden="true"
      className="flex size-10 shrink-0 items-center justify-center rounded-lg border bg-muted font-mono text-sm font-semibold text-muted-foreground"
    >
      {initial}
    </span>
  );
}
