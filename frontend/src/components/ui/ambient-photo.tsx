import { cn } from "@/lib/utils";

export interface AmbientPhotoProps {
  src: string;
  alt: string;
  foregroundPadding?: string;
  className?: string;
  onError?: () => void;
}

/** For a positioned container: a blurred copy fills it, and the image itself sits wholly visible on top. */
export function AmbientPhoto({ src, alt, foregroundPadding = "p-2", className, onError }: AmbientPhotoProps) {
  return (
    <>
      <img
        data-slot="ambient-photo-backdrop"
        src={src}
        alt=""
        aria-hidden="true"
        className="absolute inset-0 size-full scale-150 object-cover blur-[24px] saturate-150"
      />
      <div data-slot="ambient-photo-veil" aria-hidden="true" className="absolute inset-0 bg-background/20 dark:bg-background/30" />
      <img
        data-slot="ambient-photo"
        src={src}
        alt={alt}
        onError={onError}
        className={cn("relative size-full object-contain drop-shadow-md", foregroundPadding, className)}
      />
    </>
  );
}
