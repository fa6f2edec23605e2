// The wrappers of the primitives' menu. Screens take the menu from popover-menu, which loads this
// module on first use; parts that are themselves loaded later (a drawer, the account menu) use it
// directly.
import { useCallback, useState, type ComponentProps, type ReactElement, type ReactNode } from "react";
import { Menu as MenuPrimitive } from "@base-ui/react/menu";
import { ChevronRight } from "lucide-react";
import { cn } from "@/lib/utils";

type WithClassName<P> = Omit<P, "className"> & { className?: string };
type PositionerProps = ComponentProps<typeof MenuPrimitive.Positioner>;

export function DropdownMenu(props: ComponentProps<typeof MenuPrimitive.Root>) {
  return <MenuPrimitive.Root data-slot="dropdown-menu" {...props} />;
}

export function DropdownMenuTrigger({
  className,
  ...props
}: WithClassName<ComponentProps<typeof MenuPrimitive.Trigger>>) {
  return <MenuPrimitive.Trigger data-slot="dropdown-menu-trigger" className={className} {...props} />;
}

export interface DropdownMenuContentProps extends WithClassName<ComponentProps<typeof MenuPrimitive.Popup>> {
  align?: PositionerProps["align"];
  alignOffset?: number;
  side?: PositionerProps["side"];
  sideOffset?: number;
}

const contentClasses =
  "z-50 min-w-40 origin-(--transform-origin) overflow-x-hidden overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-md outline-none max-h-(--available-height) transition-[opacity,scale] duration-100 data-starting-style:scale-95 data-starting-style:opacity-0 data-ending-style:scale-95 data-ending-style:opacity-0";

export function DropdownMenuContent({
  align = "start",
  alignOffset = 0,
  side = "bottom",
  sideOffset = 4,
  className,
  ...props
}: DropdownMenuContentProps) {
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.Positioner
        className="z-50 outline-none"
        align={align}
        alignOffset={alignOffset}
        side={side}
        sideOffset={sideOffset}
      >
        <MenuPrimitive.Popup data-slot="dropdown-menu-content" className={cn(contentClasses, className)} {...props} />
      </MenuPrimitive.Positioner>
    </MenuPrimitive.Portal>
  );
}

export interface DropdownMenuItemProps extends WithClassName<ComponentProps<typeof MenuPrimitive.Item>> {
  inset?: boolean;
  variant?: "default" | "destructive";
}

export function DropdownMenuItem({ inset = false, variant = "default", className, ...props }: DropdownMenuItemProps) {
  return (
    <MenuPrimitive.Item
      data-slot="dropdown-menu-item"
      data-inset={inset ? "" : undefined}
      data-variant={variant}
      className={cn(
        "relative flex cursor-default items-center gap-1.5 rounded-md px-2 py-1.5 text-sm outline-none select-none",
        "data-highlighted:bg-muted data-disabled:pointer-events-none data-disabled:opacity-50 data-inset:pl-7",
        "data-[variant=destructive]:text-destructive data-[variant=destructive]:data-highlighted:bg-destructive/10 dark:data-[variant=destructive]:data-highlighted:bg-destructive/20",
        "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4",
        className,
      )}
      {...props}
    />
  );
}

export function DropdownMenuSub(props: ComponentProps<typeof MenuPrimitive.SubmenuRoot>) {
  return <MenuPrimitive.SubmenuRoot data-slot="dropdown-menu-sub" {...props} />;
}

export interface DropdownMenuSubTriggerProps
  extends WithClassName<ComponentProps<typeof MenuPrimitive.SubmenuTrigger>> {
  inset?: boolean;
}

export function DropdownMenuSubTrigger({ inset = false, className, children, ...props }: DropdownMenuSubTriggerProps) {
  return (
    <MenuPrimitive.SubmenuTrigger
      data-slot="dropdown-menu-sub-trigger"
      data-inset={inset ? "" : undefined}
      className={cn(
        "flex cursor-default items-center gap-1.5 rounded-md px-2 py-1.5 text-sm outline-none select-none",
        "data-highlighted:bg-muted data-popup-open:bg-muted data-disabled:opacity-50 data-inset:pl-7",
        "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4",
        className,
      )}
      {...props}
    >
      {children}
      <ChevronRight aria-hidden="true" className="ml-auto" />
    </MenuPrimitive.SubmenuTrigger>
  );
}

export function DropdownMenuSubContent({
  align = "start",
  alignOffset = -3,
  side = "right",
  sideOffset = 0,
  className,
  ...props
}: DropdownMenuContentProps) {
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.Positioner
        className="z-50 outline-none"
        align={align}
        alignOffset={alignOffset}
        side={side}
        sideOffset={sideOffset}
      >
        <MenuPrimitive.Popup
          data-slot="dropdown-menu-sub-content"
          className={cn(
            "z-50 min-w-24 origin-(--transform-origin) overflow-hidden rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg ring-1 ring-foreground/10 outline-none",
            "transition-[opacity,scale,translate] duration-100 data-starting-style:scale-95 data-starting-style:opacity-0 data-ending-style:scale-95 data-ending-style:opacity-0",
            "data-[side=right]:data-starting-style:-translate-x-2 data-[side=left]:data-starting-style:translate-x-2",
            className,
          )}
          {...props}
        />
      </MenuPrimitive.Positioner>
    </MenuPrimitive.Portal>
  );
}

export function DropdownMenuSeparator({
  className,
  ...props
}: WithClassName<ComponentProps<typeof MenuPrimitive.Separator>>) {
  return (
    <MenuPrimitive.Separator
      data-slot="dropdown-menu-separator"
      className={cn("-mx-1 my-1 h-px bg-border", className)}
      {...props}
    />
  );
}

export interface PopoverMenuProps {
  /** The element that opens the menu; it carries `data-popup-open` while the menu is open. */
  trigger: ReactElement;
  children: ReactNode | ((close: () => void) => ReactNode);
  align?: PositionerProps["align"];
  sideOffset?: number;
  /** "visible" lifts the height limit and the clipping, so a submenu can reach beyond the menu. */
  overflow?: "auto" | "visible";
  onOpenChange?: (open: boolean) => void;
  /** Open when it first mounts. */
  defaultOpen?: boolean;
  className?: string;
}

/** A menu that keeps its own open state and reports every change. */
export function PopoverMenu({
  trigger,
  children,
  align = "start",
  sideOffset = 6,
  overflow = "auto",
  onOpenChange,
  defaultOpen = false,
  className,
}: PopoverMenuProps) {
  const [open, setOpen] = useState(defaultOpen);
  const change = useCallback(
    (next: boolean) => {
      setOpen(next);
      onOpenChange?.(next);
    },
    [onOpenChange],
  );
  const close = useCallback(() => change(false), [change]);
  return (
    <DropdownMenu open={open} onOpenChange={change}>
      <DropdownMenuTrigger render={trigger} />
      <DropdownMenuContent
        align={align}
        sideOffset={sideOffset}
        className={cn(overflow === "visible" && "max-h-none overflow-visible", className)}
      >
        {typeof children === "function" ? children(close) : children}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export interface PopoverMenuItemProps extends Omit<DropdownMenuItemProps, "onClick"> {
  onSelect?: () => void;
}

export function PopoverMenuItem({ onSelect, className, ...props }: PopoverMenuItemProps) {
  return (
    <DropdownMenuItem
      onClick={onSelect ? () => onSelect() : undefined}
      className={cn("[&_svg]:opacity-70", className)}
      {...props}
    />
  );
}

export function PopoverMenuLabel({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      role="presentation"
      data-slot="popover-menu-label"
      className={cn("px-2 py-1.5 text-xs font-medium text-muted-foreground", className)}
      {...props}
    />
  );
}

export const PopoverMenuSeparator = DropdownMenuSeparator;
export const PopoverMenuSub = DropdownMenuSub;
export const PopoverMenuSubTrigger = DropdownMenuSubTrigger;

export function PopoverMenuSubContent({ className, ...props }: DropdownMenuContentProps) {
  return <DropdownMenuSubContent className={cn("min-w-56", className)} {...props} />;
}
