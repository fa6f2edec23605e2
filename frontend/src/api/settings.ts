/** The service's default API origin; the same build setting the desktop host resolves to. */
export const DEFAULT_BACKEND_ORIGIN: string = __DEFAULT_BACKEND_ORIGIN__;
/** The origin the website is deployed at. */
export const WEBSITE_ORIGIN: string = __TROVENA_WEBSITE_ORIGIN__;
/** Port of the local web development server. */
export const LOCAL_FRONTEND_DEV_PORT = 3810;
/** Port of the local backend, put in place of the development server's port. */
export const LOCAL_BACKEND_PORT = 3800;
