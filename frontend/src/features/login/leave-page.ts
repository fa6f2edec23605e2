/** Navigates the window to another site as a new history entry. */
export function leavePage(url: string): void {
  window.location.assign(url);
}
