import type { ComponentProps } from "react";
import { inputBaseClasses } from "@/components/ui/native-input";
import { cn } from "@/lib/utils";

export function Textarea({ className, ...props }: ComponentProps<"textarea">) {
  return <textarea data-slot="textarea" className={cn(inputBaseClasses, "px-3 py-2 text-base md:text-sm", className)} {...props} />;
}
