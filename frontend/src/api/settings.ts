/** The service's default API origin; the same build setting the desktop host resolves to. */
export const DEFAULT_BACKEND_ORIGIN: string = __DEFAULT_BACKEND_ORIGIN__;
/** The service's public website, apart from the web UI's own host; only the About dialog links to it. */
export const PUBLIC_SITE_ORIGIN: string = __TROVENA_PUBLIC_SITE_ORIGIN__;
/** Port of the local web development server. */
export const LOCAL_FRONTEND_DEV_PORT = 3810;
/** Port of the local backend, put in place of the development server's port. */
export const LOCAL_BACKEND_PORT = 3800;
