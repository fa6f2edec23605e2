import { useEffect, useState } from "react";
import { ExternalLink } from "lucide-react";
import { PUBLIC_SITE_ORIGIN } from "@/api/settings";
import { isDesktopRuntime } from "@/api/shell";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { application } from "@/desktop/shell-services";
import { UpdateCheckEntry } from "@/desktop/update-check-entry";
import { LOGO_MARK_ON_DARK } from "./logo-mark";
import { useOpenAfterMount } from "@/lib/lazy-part";

/** The version of the running program: the application's inside the host, the build's on the website. */
function useRunningVersion(desktop: boolean): string | null {
  const [version, setVersion] = useState<string | null>(desktop ? null : __TROVENA_VERSION__);
  useEffect(() => {
    if (!desktop) return;
    let mounted = true;
    application
      .info()
      .then((info) => mounted && setVersion(info.version))
      .catch(() => mounted && setVersion(__TROVENA_VERSION__));
    return () => {
      mounted = false;
    };
  }, [desktop]);
  return version;
}

export const ABOUT_LINKS = [
  { label: "Website", path: "/" },
  { label: "Help & support", path: "/help" },
  { label: "Terms", path: "/terms" },
  { label: "Privacy", path: "/privacy" },
] as const;

export function AboutDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const [desktop] = useState(isDesktopRuntime);
  const version = useRunningVersion(desktop);
  return (
    <Dialog open={useOpenAfterMount(open)} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader className="flex-row items-center gap-3">
          <span className="flex size-11 shrink-0 items-center justify-center rounded-lg bg-[#15171f]">
            <img src={LOGO_MARK_ON_DARK} alt="" aria-hidden="true" className="size-8" />
          </span>
          <div className="flex min-w-0 flex-col gap-1">
            <DialogTitle>Trovena</DialogTitle>
            <p className="font-mono text-xs text-muted-foreground">{version === null ? "Version …" : `Version ${version}`}</p>
          </div>
        </DialogHeader>
        <DialogDescription>
          Trovena keeps the catalogue of your household's or your collection's belongings, shared with the people you
          choose.
        </DialogDescription>
        <ul className="flex flex-col gap-2">
          {ABOUT_LINKS.map((link) => (
            <li key={link.label}>
              <a
                href={new URL(link.path, PUBLIC_SITE_ORIGIN).href}
                target="_blank"
                rel="noopener noreferrer"
                className="flex w-full items-center justify-between rounded-md border px-3 py-2 text-sm hover:bg-muted"
              >
                {link.label}
                <ExternalLink aria-hidden="true" className="size-3.5 text-muted-foreground" />
              </a>
            </li>
          ))}
        </ul>
        <DialogFooter>
          <DialogClose render={<Button variant="outline" />}>Close</DialogClose>
          {desktop ? <UpdateCheckEntry open={open} /> : null}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
