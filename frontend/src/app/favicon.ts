const FAVICON_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">' +
  '<rect x="36" y="36" width="60" height="60" rx="12" fill="#1A1D26"/>' +
  '<rect x="104" y="36" width="60" height="60" rx="12" fill="#F8674E"/>' +
  '<rect x="36" y="104" width="60" height="60" rx="12" fill="#1A1D26"/>' +
  '<rect x="104" y="104" width="60" height="60" rx="12" fill="#1A1D26"/>' +
  "</svg>";

export const FAVICON_DATA_URL = `data:image/svg+xml,${encodeURIComponent(FAVICON_SVG)}`;

/** Points the favicon link of the entry document at the brand mark; skipped when the link is missing. */
export function installFavicon(): void {
  const link = document.getElementById("favicon");
  if (link instanceof HTMLLinkElement) link.href = FAVICON_DATA_URL;
}
