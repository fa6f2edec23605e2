// Types of png.mjs for the TypeScript test code.
export function pngChunk(type: string, data: Buffer): Buffer;
export function png(width: number, height: number, rgb: [number, number, number], extra?: Buffer[]): Buffer;
