import { ScreenPlaceholder } from "@/features/screen-placeholder";

export function DesktopPrintingPage() {
  return <ScreenPlaceholder title="Printers">The local printer settings: label printers, their label profiles and print options.</ScreenPlaceholder>;
}
