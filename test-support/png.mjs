// The one PNG encoder of the repository: the service's seeded photos and lookup covers, and the
// images of the end-to-end tests and the upload benchmarks (no image files are checked in). Plain
// JavaScript, so plain node runs it as well as TypeScript code and the service's bundle.
import { deflateSync } from "node:zlib";

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** One chunk: length, type, data and the CRC of type and data. */
export function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc(body), body.length + 4);
  return out;
}

/**
 * An 8-bit RGB PNG of `width` × `height` pixels, `rgb(x, y)` giving each pixel's colour; `extra`
 * chunks (made by `pngChunk`) stand before the end.
 */
export function encodePng(width, height, rgb, extra = []) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const stride = 1 + width * 3;
  // Each row starts with its filter type, 0: the bytes as they are.
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rows.set(rgb(x, y), y * stride + 1 + x * 3);
  }
  return Buffer.concat([SIGNATURE, pngChunk("IHDR", header), pngChunk("IDAT", deflateSync(rows)), ...extra, pngChunk("IEND", Buffer.alloc(0))]);
}

/** A PNG of one colour. */
export function png(width, height, rgb, extra = []) {
  return encodePng(width, height, () => rgb, extra);
}
