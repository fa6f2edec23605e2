/** A menu or dialog of the page is open (confirmation dialogs, role "alertdialog", do not count). */
export function popupOpen(): boolean {
  return document.querySelector('[role="dialog"], [role="menu"]') !== null;
}

/** A dialog or drawer of the page is open. */
export function dialogOpen(): boolean {
  return document.querySelector('[role="dialog"]') !== null;
}
