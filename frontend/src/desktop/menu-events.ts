// Reaction to the native menu's events (navigation, update check), for the root layout. On the
// website it does nothing; the desktop integration fills in the subscription.
export function useShellMenuEvents(): void {}
