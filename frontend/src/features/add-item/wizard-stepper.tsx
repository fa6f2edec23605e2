import { cn } from "@/lib/utils";

export const STEP_LABELS = ["Category", "Details", "Acquisition", "Identity"] as const;

export function WizardStepper({ step }: { step: number }) {
  return (
    <ol aria-label="Steps" className="grid grid-cols-4 gap-2">
      {STEP_LABELS.map((label, i) => (
        <li key={label} aria-current={i + 1 === step ? "step" : undefined} className="grid gap-1.5">
          <span className={cn("h-1 rounded-full", i < step ? "bg-primary" : "bg-muted")} />
          <span className={cn("text-xs text-muted-foreground", i + 1 === step && "font-semibold text-foreground")}>{label}</span>
        </li>
      ))}
    </ol>
  );
}
