import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { CalendarDays, ChevronLeft, ChevronRight } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { cn } from "@/lib/utils";
import { addMonths, calendarDays, formatIsoDate, parseIsoDate, sameDay, startOfMonth } from "./iso-date";
import { useOnOpening } from "@/lib/use-on-opening";

export interface DatePickerProps {
  /** The trigger's id; the inner fields' ids derive from it. Generated when absent. */
  id?: string;
  /** YYYY-MM-DD or empty. */
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  className?: string;
  /** An accessible name for the trigger besides the date it shows. */
  "aria-label"?: string;
}

const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
/** The calendar's width (w-72). */
const CALENDAR_WIDTH_PX = 288;

function monthNames(): string[] {
  const format = new Intl.DateTimeFormat(undefined, { month: "short" });
  return Array.from({ length: 12 }, (_, month) => format.format(new Date(2000, month, 1)));
}

const displayFormat = () => new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" });

/** A strict YYYY-MM-DD date with a calendar to choose it from. */
export function DatePicker({
  id,
  value,
  onChange,
  placeholder = "Select date",
  disabled = false,
  className,
  "aria-label": ariaLabel,
}: DatePickerProps) {
  const generatedId = useId();
  const triggerId = id ?? generatedId;
  const parsed = parseIsoDate(value);
  const [open, setOpen] = useState(false);
  const [month, setMonth] = useState(() => startOfMonth(parsed ?? new Date()));
  const [typed, setTyped] = useState(value);
  const [yearText, setYearText] = useState(String(month.getFullYear()));
  // The calendar opens towards the side with room for it, so a drawer's edge does not cut it off.
  const [alignEnd, setAlignEnd] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const typedRef = useRef<HTMLInputElement>(null);
  const names = useMemo(monthNames, []);

  // The visible month and the typed text follow the value.
  const parsedTime = parsed?.getTime() ?? null;
  useEffect(() => {
    if (parsedTime !== null) setMonth(startOfMonth(new Date(parsedTime)));
  }, [parsedTime]);
  useEffect(() => setTyped(value), [value]);
  useEffect(() => setYearText(String(month.getFullYear())), [month]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (event.target instanceof Node && rootRef.current?.contains(event.target)) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    return () => document.removeEventListener("pointerdown", onPointerDown, true);
  }, [open]);

  // Each opening starts from the value: text typed and left unapplied last time is dropped. The field
  // takes the focus before the browser handles another event, so keys typed at once are not lost.
  useOnOpening(open, () => {
    setTyped(value);
    typedRef.current?.focus();
  });

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) triggerRef.current?.focus();
  };

  const choose = (date: Date) => {
    const text = formatIsoDate(date);
    setTyped(text);
    onChange(text);
    close(true);
  };

  const applyTyped = () => {
    const text = typed.trim();
    if (text === "") {
      onChange("");
      close(true);
      return;
    }
    const date = parseIsoDate(text);
    if (date) choose(date);
  };

  // While the calendar is open its keys stay inside it: Escape closes only the calendar, and Enter in
  // one of its fields advances no enclosing form or wizard.
  const onPopupKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      close(true);
    } else if (event.key === "Enter" && event.target instanceof HTMLInputElement) {
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      if (event.target === typedRef.current) applyTyped();
    } else if (event.key === "Enter" && event.target instanceof HTMLSelectElement) {
      event.stopPropagation();
    }
  };

  const today = new Date();
  const days = calendarDays(month);
  const popupId = `${triggerId}-calendar`;

  return (
    <div ref={rootRef} data-slot="date-picker" className={cn("relative w-full", className)}>
      <button
        ref={triggerRef}
        id={triggerId}
        type="button"
        disabled={disabled}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open ? popupId : undefined}
        aria-label={ariaLabel && parsed ? `${ariaLabel}: ${displayFormat().format(parsed)}` : ariaLabel}
        onClick={() => {
          const box = triggerRef.current?.getBoundingClientRect();
          const bounds = triggerRef.current?.closest("[data-slot=drawer-panel]")?.getBoundingClientRect();
          if (box) setAlignEnd(box.left + CALENDAR_WIDTH_PX > (bounds?.right ?? window.innerWidth) - 8);
          setOpen((current) => !current);
        }}
        className={cn(
          "flex h-9 w-full items-center gap-2 rounded-sm border border-input bg-muted px-2.5 text-left text-sm outline-none dark:bg-input/30",
          "focus-visible:border-ring/70 focus-visible:ring-1 focus-visible:ring-ring/25 disabled:cursor-not-allowed disabled:opacity-50",
          value === "" && "text-muted-foreground",
        )}
      >
        <CalendarDays aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
        <span className="truncate">{parsed ? displayFormat().format(parsed) : placeholder}</span>
      </button>
      {open ? (
        <div
          id={popupId}
          role="dialog"
          aria-label="Choose date"
          data-slot="date-picker-calendar"
          onKeyDown={onPopupKeyDown}
          className={cn(
            "absolute top-full z-50 mt-1 w-72 rounded-md border bg-popover p-3 text-popover-foreground shadow-md",
            alignEnd ? "right-0" : "left-0",
          )}
        >
          <div className="flex items-center gap-1">
            <Button variant="ghost" size="icon-sm" aria-label="Previous month" onClick={() => setMonth(addMonths(month, -1))}>
              <ChevronLeft aria-hidden="true" />
            </Button>
            <select
              aria-label="Month"
              value={month.getMonth()}
              onChange={(event) => {
                const next = new Date(month);
                next.setMonth(Number(event.target.value), 1);
                setMonth(next);
              }}
              className="h-7 min-w-0 flex-1 rounded-sm border border-input bg-background px-1.5 text-sm dark:bg-input/30"
            >
              {names.map((name, index) => (
                <option key={name} value={index}>
                  {name}
                </option>
              ))}
            </select>
            <input
              type="number"
              aria-label="Year"
              min={1}
              max={9999}
              value={yearText}
              onChange={(event) => {
                setYearText(event.target.value);
                const year = Number(event.target.value);
                if (event.target.value.trim() !== "" && Number.isInteger(year) && year >= 1 && year <= 9999) {
                  const next = new Date(month);
                  next.setFullYear(year, month.getMonth(), 1);
                  setMonth(next);
                }
              }}
              className="h-7 w-18 rounded-sm border border-input bg-background px-1.5 text-sm tabular-nums dark:bg-input/30"
            />
            <Button variant="ghost" size="icon-sm" aria-label="Next month" onClick={() => setMonth(addMonths(month, 1))}>
              <ChevronRight aria-hidden="true" />
            </Button>
          </div>
          <div className="mt-2 flex items-center gap-1.5">
            <Input
              ref={typedRef}
              id={`${triggerId}-typed`}
              size="sm"
              aria-label="Date"
              placeholder="YYYY-MM-DD"
              value={typed}
              onChange={(event) => setTyped(event.target.value)}
              className="h-7 font-mono text-xs"
            />
            <Button variant="outline" size="sm" onClick={applyTyped}>
              Set
            </Button>
          </div>
          <div role="grid" aria-label={`${names[month.getMonth()]} ${month.getFullYear()}`} className="mt-2 grid grid-cols-7 gap-0.5 text-center">
            {WEEKDAYS.map((day) => (
              <div key={day} role="columnheader" className="py-1 text-[11px] font-medium text-muted-foreground">
                {day}
              </div>
            ))}
            {days.map((day) => {
              const inMonth = day.getMonth() === month.getMonth();
              const selected = parsed !== null && sameDay(day, parsed);
              return (
                <button
                  key={day.getTime()}
                  type="button"
                  role="gridcell"
                  aria-selected={selected}
                  aria-label={displayFormat().format(day)}
                  data-outside={inMonth ? undefined : ""}
                  data-today={sameDay(day, today) ? "" : undefined}
                  onClick={() => choose(day)}
                  className={cn(
                    "h-8 rounded-sm text-sm tabular-nums hover:bg-muted",
                    !inMonth && "text-muted-foreground/60",
                    sameDay(day, today) && "ring-1 ring-primary/60",
                    selected && "bg-primary text-primary-foreground hover:bg-primary/90",
                  )}
                >
                  {day.getDate()}
                </button>
              );
            })}
          </div>
          <div className="mt-2 flex items-center justify-between">
            <Button variant="ghost" size="sm" onClick={() => choose(new Date())}>
              Today
            </Button>
            {value !== "" ? (
              <Button
                variant="ghost"
                size="sm"
                onClick={() => {
                  onChange("");
                  close(true);
                }}
              >
                Clear
              </Button>
            ) : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}
