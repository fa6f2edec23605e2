// The dashboard's text links ("See all", "Show n more"): the primary colour darkened towards the
// text colour, since the primary itself is below 4.5:1 on the card in the light palette. In the dark
// palette the mix only lightens it. A plain string: the first screen joins no classes at run time.
export const DASHBOARD_LINK =
  "items-center gap-1 text-sm font-medium text-[color-mix(in_srgb,var(--primary)_65%,var(--foreground))] hover:underline";
