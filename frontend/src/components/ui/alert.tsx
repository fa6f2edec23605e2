import type { ComponentProps, ReactNode } from "react";
import { cva, type VariantProps } from "class-variance-authority";
import { CircleAlert, CircleCheck, Info, TriangleAlert } from "lucide-react";
import { cn } from "@/lib/utils";

// Joined by hand rather than with cn, which builds its class table on first use: these run as the
// module loads, inside the first screen's start-up. None of them conflict.
const softTone = "border-transparent *:data-[slot=alert-description]:text-current/80";

export const alertVariants = cva(
  "relative grid w-full grid-cols-[0_minmax(0,1fr)] items-start gap-y-0.5 rounded-[0.75rem] border px-2.5 py-2 text-sm has-[>svg]:grid-cols-[1rem_minmax(0,1fr)] has-[>svg]:gap-x-2 [&>svg]:size-4 [&>svg]:translate-y-0.5 [&>svg]:text-current",
  {
    variants: {
      variant: {
        default: "bg-card text-card-foreground",
        "soft-primary": `${softTone} bg-primary/10 text-primary`,
        "soft-accent": `${softTone} bg-accent/10 text-accent`,
        "soft-success": `${softTone} bg-success/12 text-success-foreground`,
        "soft-warning": `${softTone} bg-warning/18 text-warning-foreground`,
        "soft-destructive": `${softTone} bg-destructive/10 text-destructive`,
        destructive: "bg-card text-destructive *:data-[slot=alert-description]:text-destructive/90",
      },
    },
    defaultVariants: { variant: "default" },
  },
);

export interface AlertProps extends ComponentProps<"div">, VariantProps<typeof alertVariants> {}

export function Alert({ variant = "default", className, ...props }: AlertProps) {
  return <div data-slot="alert" role="alert" className={cn(alertVariants({ variant }), className)} {...props} />;
}

export function AlertTitle({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="alert-title" className={cn("col-start-2 font-medium wrap-anywhere", className)} {...props} />;
}

export function AlertDescription({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="alert-description"
      className={cn(
        "col-start-2 text-sm text-balance wrap-anywhere text-muted-foreground [&_a]:underline [&_a]:underline-offset-3",
        className,
      )}
      {...props}
    />
  );
}

export type NoticeTone = "info" | "success" | "warning" | "error";

export const noticeTones = {
  info: { variant: "soft-accent", icon: Info },
  success: { variant: "soft-success", icon: CircleCheck },
  warning: { variant: "soft-warning", icon: TriangleAlert },
  error: { variant: "soft-destructive", icon: CircleAlert },
} as const;

export interface NoticeProps extends Omit<ComponentProps<"div">, "title"> {
  tone: NoticeTone;
  title?: ReactNode;
  icon?: ReactNode;
}

/** An inline message of a tone: title and description, with the tone's icon unless one is given. */
export function Notice({ tone, title, icon, children, ...props }: NoticeProps) {
  const { variant, icon: ToneIcon } = noticeTones[tone];
  return (
    <Alert variant={variant} {...props}>
      {icon ?? <ToneIcon aria-hidden="true" />}
      {title ? <AlertTitle>{title}</AlertTitle> : null}
      {children ? <AlertDescription>{children}</AlertDescription> : null}
    </Alert>
  );
}
