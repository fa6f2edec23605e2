import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";
import authDay from "@/assets/auth-day.svg";
import authNight from "@/assets/auth-night.svg";
import lockupDark from "@/assets/brand-lockup-dark.svg";
import lockupLight from "@/assets/brand-lockup-light.svg";

/** Two decorative portraits covering a container the caller sizes: day in light mode, night in dark. */
export function AuthArt({ className, ...props }: ComponentProps<"div">) {
  return (
    <div data-slot="auth-art" className={cn("relative overflow-hidden", className)} {...props}>
      <img src={authDay} alt="" aria-hidden="true" className="absolute inset-0 size-full object-cover dark:hidden" />
      <img
        src={authNight}
        alt=""
        aria-hidden="true"
        className="absolute inset-0 hidden size-full object-cover dark:block"
      />
    </div>
  );
}

export interface BrandLockupProps {
  alt?: string;
  className?: string;
}

/** The horizontal brand lockup; the caller's classes size both versions. */
export function BrandLockup({ alt = "Trovena", className }: BrandLockupProps) {
  return (
    <>
      <img data-slot="brand-lockup" src={lockupLight} alt={alt} className={cn("h-8 w-auto dark:hidden", className)} />
      <img
        data-slot="brand-lockup"
        src={lockupDark}
        alt=""
        aria-hidden="true"
        className={cn("hidden h-8 w-auto dark:block", className)}
      />
    </>
  );
}
