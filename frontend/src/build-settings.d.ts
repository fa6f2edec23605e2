// Replaced at build time from build-settings.env (see vite.config.ts).
declare const __DEFAULT_BACKEND_ORIGIN__: string;
declare const __TROVENA_WEBSITE_ORIGIN__: string;
/** True only in the website tests' build, which adds the kit demo route. */
declare const __KIT_DEMO__: boolean;
