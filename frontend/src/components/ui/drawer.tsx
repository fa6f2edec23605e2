// The drawer module: the side panel with its scroll lock and Escape stack, and the confirmation
// dialog built on the alert dialog.
export * from "./alert-dialog";
export * from "./confirm-dialog";
export * from "./drawer-panel";
export * from "./escape-stack";
export * from "./scroll-lock";
