/** What a card shows when its request failed: not the empty state of a database without such data. */
export function CardFailure({ title }: { title: string }) {
  return <p className="py-4 text-center text-sm text-muted-foreground">{`Couldn't load ${title.toLowerCase()}.`}</p>;
}
