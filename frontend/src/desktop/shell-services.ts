// The shell's services as the web UI uses them: the updater, the process controller, the current
// window, the URL opener and host events. Each goes through the desktop platform's script interface,
// which is loaded on first use and never on the website.
import { loadShellInterface } from "@/api/shell";

/** What the updater's check offers: the newer version, or null when the installed one is current. */
export interface AvailableUpdate {
  version: string;
  current_version?: string;
  notes?: string | null;
  pub_date?: string | null;
}

/** A window theme; null lets the window follow the desktop's own preference. */
export type WindowTheme = "light" | "dark" | null;

async function call<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  const shell = await loadShellInterface();
  return (await shell.invoke(command, args)) as T;
}

export const updater = {
  check: () => call<AvailableUpdate | null>("shell:updater_check"),
  /** Downloads the update the last check offered, verifies its signature and installs it. */
  downloadAndInstall: () => call<null>("shell:updater_download_and_install"),
};

export const processControl = {
  relaunch: () => call<null>("shell:relaunch"),
};

export const currentWindow = {
  setBackgroundColor: (color: string) => call<null>("shell:window_set_background_color", { color }),
  setTheme: (theme: WindowTheme) => call<null>("shell:window_set_theme", { theme }),
};

export const urlOpener = {
  openUrl: (url: string) => call<null>("shell:open_url", { url }),
  /** Shows a file the shell reported as downloaded in the file manager. */
  revealDownload: (path: string) => call<null>("shell:reveal_download", { path }),
};

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
}

export const application = {
  info: () => call<AppInfo>("shell:app_info"),
};

/** Listens to a host event by name; resolves to a function that stops listening. */
export async function listenToHost(event: string, handler: (payload: unknown) => void): Promise<() => void> {
  const shell = await loadShellInterface();
  return shell.listen(event, handler);
}
