// Types of png.mjs for TypeScript code.
export type Rgb = readonly [number, number, number];
export function pngChunk(type: string, data: Buffer): Buffer;
export function encodePng(width: number, height: number, rgb: (x: number, y: number) => Rgb, extra?: Buffer[]): Buffer;
export function png(width: number, height: number, rgb: Rgb, extra?: Buffer[]): Buffer;
