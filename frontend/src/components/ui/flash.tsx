import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { X } from "lucide-react";
import { cn } from "@/lib/utils";
import { noticeTones, type NoticeTone } from "./alert";

export const DEFAULT_FLASH_TIMEOUT_MS = 4500;

export interface FlashMessage {
  id: string;
  tone: NoticeTone;
  title: string;
  description?: string;
  action?: FlashAction;
  /** 0 or less keeps the message until it is dismissed. */
  timeoutMs: number;
}

/** A button on the notice; choosing it also dismisses the notice. */
export interface FlashAction {
  label: string;
  onAction: () => void;
}

export interface FlashOptions {
  tone?: NoticeTone;
  title: string;
  description?: string;
  action?: FlashAction;
  timeoutMs?: number;
}

interface FlashContextValue {
  flash: (options: FlashOptions) => string;
  dismissFlash: (id: string) => void;
}

const FlashContext = createContext<FlashContextValue | null>(null);

export function FlashProvider({ children }: { children: ReactNode }) {
  const [messages, setMessages] = useState<FlashMessage[]>([]);
  const flash = useCallback(({ tone = "success", title, description, action, timeoutMs }: FlashOptions) => {
    const message: FlashMessage = {
      id: crypto.randomUUID(),
      tone,
      title,
      timeoutMs: timeoutMs ?? DEFAULT_FLASH_TIMEOUT_MS,
      ...(description !== undefined ? { description } : {}),
      ...(action !== undefined ? { action } : {}),
    };
    setMessages((current) => [...current, message]);
    return message.id;
  }, []);
  const dismissFlash = useCallback((id: string) => {
    setMessages((current) => (current.some((m) => m.id === id) ? current.filter((m) => m.id !== id) : current));
  }, []);
  const value = useMemo(() => ({ flash, dismissFlash }), [flash, dismissFlash]);
  return (
    <FlashContext.Provider value={value}>
      {children}
      <FlashStack messages={messages} onDismiss={dismissFlash} />
    </FlashContext.Provider>
  );
}

export function useFlash(): FlashContextValue {
  const value = useContext(FlashContext);
  if (!value) throw new Error("useFlash must be used inside FlashProvider");
  return value;
}

function FlashStack({ messages, onDismiss }: { messages: FlashMessage[]; onDismiss: (id: string) => void }) {
  if (messages.length === 0) return null;
  return (
    <div
      data-slot="flash-stack"
      className="pointer-events-none fixed inset-x-3 top-3 z-70 flex flex-col gap-2 sm:inset-x-auto sm:top-4 sm:right-4 sm:w-96"
    >
      {messages.map((message) => (
        <FlashToast key={message.id} message={message} onDismiss={onDismiss} />
      ))}
    </div>
  );
}

// Every tone is opaque: the page under a notice (a button, a photo) must not show through its text.
const toneClasses: Record<NoticeTone, string> = {
  info: "bg-[color-mix(in_srgb,var(--accent)_10%,var(--background))] text-accent ring-accent/15",
  success:
    "bg-[color-mix(in_srgb,#2fb37a_10%,white)] text-[#0f6e45] ring-[#2fb37a]/20 dark:bg-[color-mix(in_srgb,#3fca8e_18%,#15171f)] dark:text-[#7ce0b2]",
  warning:
    "bg-[color-mix(in_srgb,#f2b23c_18%,white)] text-[#7a4e0c] ring-[#f2b23c]/25 dark:bg-[color-mix(in_srgb,#fac658_18%,#15171f)] dark:text-[#fbd78a]",
  error: "bg-[color-mix(in_srgb,var(--destructive)_10%,var(--background))] text-destructive ring-destructive/15",
};

function FlashToast({ message, onDismiss }: { message: FlashMessage; onDismiss: (id: string) => void }) {
  const { id, timeoutMs, tone } = message;
  useEffect(() => {
    if (timeoutMs <= 0) return;
    const timer = setTimeout(() => onDismiss(id), timeoutMs);
    return () => clearTimeout(timer);
  }, [id, timeoutMs, onDismiss]);
  const Icon = noticeTones[tone].icon;
  return (
    <div
      data-slot="flash-toast"
      data-tone={tone}
      role={tone === "error" || tone === "warning" ? "alert" : "status"}
      className={cn(
        "pointer-events-auto flex items-start gap-2.5 rounded-[0.75rem] p-3 ring-1 backdrop-blur-md",
        "shadow-[0_12px_32px_rgb(33_37_48/0.16)] dark:shadow-[0_16px_40px_rgb(0_0_0/0.5)]",
        toneClasses[tone],
      )}
    >
      <Icon aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">{message.title}</p>
        {message.description ? <p className="mt-0.5 text-xs wrap-anywhere opacity-80">{message.description}</p> : null}
        {message.action ? (
          <button
            type="button"
            onClick={() => {
              message.action?.onAction();
              onDismiss(id);
            }}
            className="mt-1.5 rounded-sm text-xs font-semibold underline underline-offset-2 hover:opacity-80"
          >
            {message.action.label}
          </button>
        ) : null}
      </div>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={() => onDismiss(id)}
        className="-m-1 inline-flex size-7 shrink-0 items-center justify-center rounded-sm opacity-70 hover:opacity-100 focus-visible:ring-2 focus-visible:ring-current/30 focus-visible:outline-none"
      >
        <X aria-hidden="true" className="size-4" />
      </button>
    </div>
  );
}
