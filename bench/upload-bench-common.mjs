// What the two image upload benchmarks share: the 20 MiB PNG, the watcher placed in the page, and the
// figures' summary. Not a benchmark itself.
import { deflateSync } from "node:zlib";

export const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
export const report = (name, list, goal) =>
  console.log(`${name}: median ${median(list).toFixed(0)} ms, range ${Math.min(...list).toFixed(0)}-${Math.max(...list).toFixed(0)} ms over ${list.length} (goal ${goal})`);

/** A PNG of exactly `size` bytes: noise pixels (so nothing compresses) padded by a private chunk. */
export function pngOfSize(size) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(64, 0);
  header.writeUInt32BE(64, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.concat(Array.from({ length: 64 }, () => Buffer.concat([Buffer.from([0]), Buffer.alloc(64 * 3, 0x7f)])));
  const start = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows))]);
  const end = chunk("IEND", Buffer.alloc(0));
  const padding = size - start.length - end.length - 12;
  const filler = Buffer.alloc(padding);
  for (let i = 0; i < padding; i++) filler[i] = (i * 2654435761) >>> 24;
  const png = Buffer.concat([start, chunk("prVt", filler), end]);
  if (png.length !== size) throw new Error(`PNG of ${png.length} bytes`);
  return png;
}

/**
 * Runs inside the page, with the item images editor open: from the file input's next change until
 * the tile of `fileName` no longer reads "Uploading...", the time taken and the longest gap between
 * animation frames (the page should keep drawing while the file is read and sent). Sets
 * `window.__upload` to a promise of { ms, gap, text }.
 */
export function watchUpload(fileName) {
  window.__longtasks = [];
  if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
    window.__longtaskObserver ??= new PerformanceObserver((list) => window.__longtasks.push(...list.getEntries().map((e) => Math.round(e.duration))));
    window.__longtaskObserver.observe({ type: "longtask" });
  }
  const input = document.getElementById("item-images-upload");
  window.__upload = new Promise((done) => {
    let started = 0;
    let last = 0;
    let longest = 0;
    const frame = (now) => {
      if (started === 0) return;
      if (last) longest = Math.max(longest, now - last);
      last = now;
      const tile = document.querySelector(`[data-slot=image-tile][aria-label="${fileName}"]`);
      if (tile && !tile.textContent.includes("Uploading...")) done({ ms: performance.now() - started, gap: longest, text: tile.textContent });
      else requestAnimationFrame(frame);
    };
    input.addEventListener(
      "change",
      () => {
        started = performance.now();
        requestAnimationFrame(frame);
      },
      { capture: true, once: true },
    );
  });
}

/** Runs inside the page: the longest gap between animation frames over `ms` with nothing going on. */
export function idleFrameGap(ms) {
  return new Promise((done) => {
    const end = performance.now() + ms;
    let last = 0;
    let longest = 0;
    const frame = (now) => {
      if (last) longest = Math.max(longest, now - last);
      last = now;
      if (now < end) requestAnimationFrame(frame);
      else done(longest);
    };
    requestAnimationFrame(frame);
  });
}
