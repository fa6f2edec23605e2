// Replaced at build time from build-settings.env (see vite.config.ts).
declare const __DEFAULT_BACKEND_ORIGIN__: string;
declare const __TROVENA_PUBLIC_SITE_ORIGIN__: string;
/** True only in the website tests' build, which adds the kit demo route. */
declare const __KIT_DEMO__: boolean;
/** The version of this build of the web UI (the package version, the same as the desktop host's). */
declare const __TROVENA_VERSION__: string;
