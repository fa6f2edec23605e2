import { DONUT_RING, DONUT_SIZE, donutArcs, type Segment } from "./format";

/** The breakdown as a ring of arcs with the sum of the shown segments in the middle. */
export function DonutChart({ segments }: { segments: Segment[] }) {
  const size = DONUT_SIZE;
  const centre = size / 2;
  const { radius, arcs } = donutArcs(segments.map((s) => s.value));
  const sum = segments.reduce((total, s) => total + s.value, 0);
  return (
    <svg role="img" aria-label={`Total ${sum}`} width={size} height={size} viewBox={`0 0 ${size} ${size}`} className="shrink-0">
      <circle cx={centre} cy={centre} r={radius} fill="none" stroke="var(--color-muted)" strokeWidth={DONUT_RING} />
      {segments.map((segment, i) => (
        <circle
          key={segment.label}
          data-segment={segment.label}
          cx={centre}
          cy={centre}
          r={radius}
          fill="none"
          stroke={segment.color}
          strokeWidth={DONUT_RING}
          strokeLinecap="butt"
          strokeDasharray={arcs[i]!.dashArray}
          strokeDashoffset={arcs[i]!.dashOffset}
          transform={`rotate(-90 ${centre} ${centre})`}
        />
      ))}
      <text
        x={centre}
        y={centre - size * 0.08}
        textAnchor="middle"
        dominantBaseline="central"
        className="fill-foreground font-heading font-semibold"
        fontSize={size * 0.22}
      >
        {sum}
      </text>
      <text
        x={centre}
        y={centre + size * 0.13}
        textAnchor="middle"
        dominantBaseline="central"
        className="fill-muted-foreground uppercase"
        fontSize={size * 0.07}
        letterSpacing="0.15em"
      >
        Total
      </text>
    </svg>
  );
}
