// A counting semaphore: a few holders at a time, the rest wait in order.
export class Slots {
  private free: number;
  private readonly waiting: (() => void)[] = [];
  /** Holders now, and the most there ever were at once (for tests and benchmarks). */
  held = 0;
  peak = 0;

  constructor(count: number) {
    this.free = count;
  }

  /** Waits for a slot; answers the function that gives it back (calling it twice is harmless). */
  async acquire(): Promise<() => void> {
    if (this.free > 0) this.free--;
    else await new Promise<void>((resolve) => this.waiting.push(resolve));
    this.held++;
    this.peak = Math.max(this.peak, this.held);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.held--;
      const next = this.waiting.shift();
      if (next) next();
      else this.free++;
    };
  }
}
