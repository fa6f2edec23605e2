// The kit's popups that own the keyboard while open: dialogs and alert dialogs (Base UI marks an open
// popup with data-open) and menus.
const DIALOG_POPUP = '[data-slot="dialog-content"], [data-slot="alert-dialog-content"]';
const OPEN_DIALOG = '[data-slot="dialog-content"][data-open], [data-slot="alert-dialog-content"][data-open]';
const MENU_POPUP = '[role="menu"]';
// Every layer that says it is a dialog, open or closing: the kit's dialogs, drawers, the date
// picker's calendar and the image preview. Confirmation dialogs (role "alertdialog") are not among them.
const ANY_DIALOG = '[role="dialog"]';

/** A dialog or alert dialog is open somewhere on the page. */
export function dialogPopupOpen(): boolean {
  return document.querySelector(OPEN_DIALOG) !== null;
}

/** A menu is open somewhere on the page. */
export function menuPopupOpen(): boolean {
  return document.querySelector(`${MENU_POPUP}[data-open]`) !== null;
}

/** The element sits inside a dialog, alert dialog or menu popup. */
export function insidePopup(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(`${DIALOG_POPUP}, ${MENU_POPUP}`) !== null;
}

/** The element sits inside a menu popup. */
export function insideMenu(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(MENU_POPUP) !== null;
}

/** A dialog, drawer or other dialog layer is on the page (confirmation dialogs do not count). */
export function anyDialogShown(): boolean {
  return document.querySelector(ANY_DIALOG) !== null;
}

/** A dialog layer or a menu is on the page (confirmation dialogs do not count). */
export function anyDialogOrMenuShown(): boolean {
  return document.querySelector(`${ANY_DIALOG}, ${MENU_POPUP}`) !== null;
}
