import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import type { ItemImage } from "@/api/records";
import { useEscapeStack, useScrollLock } from "@/components/ui/drawer";
import { useFocusTrap } from "@/components/ui/focus-trap";

export interface ImageLightboxProps {
  images: ItemImage[];
  index: number | null;
  onIndexChange: (index: number) => void;
  onClose: () => void;
}

export function ImageLightbox({ images, index, onIndexChange, onClose }: ImageLightboxProps) {
  const image = index === null ? undefined : images[index];
  const visible = image !== undefined;
  const count = images.length;
  const closeRef = useRef<HTMLButtonElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const latest = useRef({ index, count, onIndexChange });
  latest.current = { index, count, onIndexChange };

  useEscapeStack(onClose, visible);
  useScrollLock(visible);
  useFocusTrap(layerRef, visible);

  useEffect(() => {
    if (!visible) return;
    const returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    closeRef.current?.focus({ preventScroll: true });
    const onKeyDown = (event: KeyboardEvent) => {
      const { index: i, count: n, onIndexChange: change } = latest.current;
      if (i === null || n < 2) return;
      if (event.key === "ArrowRight") change((i + 1) % n);
      else if (event.key === "ArrowLeft") change((i - 1 + n) % n);
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      returnTo?.focus({ preventScroll: true });
    };
  }, [visible]);

  if (!visible || index === null) return null;
  return createPortal(
    // Its controls sit on black in both palettes, so the focus outline is the light one.
    <div
      ref={layerRef}
      data-slot="image-lightbox"
      role="dialog"
      aria-modal="true"
      aria-label="Image preview"
      className="fixed inset-0 z-60 flex items-center justify-center p-4 [--focus-indicator:#fbf6e9]"
    >
      <button type="button" aria-label="Close" tabIndex={-1} onClick={onClose} className="absolute inset-0 cursor-default bg-black/85" />
      <button
        ref={closeRef}
        type="button"
        aria-label="Close"
        onClick={onClose}
        className="absolute top-4 right-4 inline-flex size-10 items-center justify-center rounded-full bg-white/10 text-white outline-none hover:bg-white/20 focus-visible:ring-2 focus-visible:ring-white/60"
      >
        <X aria-hidden="true" className="size-5" />
      </button>
      <img src={image.url} alt={image.filename} className="relative max-h-[80vh] max-w-full rounded-md object-contain shadow-2xl" />
      {count >= 2 ? (
        <div className="absolute bottom-6 left-1/2 flex -translate-x-1/2 items-center gap-1 rounded-full bg-black/60 px-2 py-1 text-sm text-white">
          <button
            type="button"
            aria-label="Previous image"
            onClick={() => onIndexChange((index - 1 + count) % count)}
            className="inline-flex size-8 items-center justify-center rounded-full text-lg hover:bg-white/15"
          >
            ‹
          </button>
          <span className="min-w-12 text-center tabular-nums">
            {index + 1} / {count}
          </span>
          <button
            type="button"
            aria-label="Next image"
            onClick={() => onIndexChange((index + 1) % count)}
            className="inline-flex size-8 items-center justify-center rounded-full text-lg hover:bg-white/15"
          >
            ›
          </button>
        </div>
      ) : null}
    </div>,
    document.body,
  );
}
