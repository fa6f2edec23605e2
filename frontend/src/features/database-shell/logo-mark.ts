// The square logo mark for the dark sidebar: the brand's four squares in the light palette.
const MARK_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">' +
  '<rect x="36" y="36" width="60" height="60" rx="12" fill="#FBF6E9"/>' +
  '<rect x="104" y="36" width="60" height="60" rx="12" fill="#FA8B79"/>' +
  '<rect x="36" y="104" width="60" height="60" rx="12" fill="#FBF6E9"/>' +
  '<rect x="104" y="104" width="60" height="60" rx="12" fill="#FBF6E9"/>' +
  "</svg>";

export const LOGO_MARK_ON_DARK = `data:image/svg+xml,${encodeURIComponent(MARK_SVG)}`;
