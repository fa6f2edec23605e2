import { useEffect, useRef, useState } from "react";
import { inputBaseClasses } from "@/components/ui/native-input";
import { cn } from "@/lib/utils";
import { formatOptionLines, parseOptionLines } from "./desktop-printing";

export interface OptionLinesFieldProps {
  id: string;
  lines: readonly string[] | undefined;
  /** Called with the raw text on every edit; the caller stores its parsed lines. */
  onText: (text: string) => void;
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((line, i) => line === b[i]);
}

/**
 * The options of one label profile, one per line. While focused it keeps the text as typed (a
 * line break or blank just typed would otherwise vanish); it shows the stored lines again on blur
 * or when they change from outside.
 */
export function OptionLinesField({ id, lines, onText }: OptionLinesFieldProps) {
  const [text, setText] = useState(() => formatOptionLines(lines));
  const focused = useRef(false);
  // The stored lines' content is what matters, not the array's identity.
  const storedText = formatOptionLines(lines);

  useEffect(() => {
    setText((current) =>
      focused.current && sameLines(parseOptionLines(current), parseOptionLines(storedText)) ? current : storedText,
    );
  }, [storedText]);

  return (
    <textarea
      id={id}
      rows={4}
      spellCheck={false}
      value={text}
      onFocus={() => (focused.current = true)}
      onBlur={() => {
        focused.current = false;
        setText(storedText);
      }}
      onChange={(event) => {
        setText(event.target.value);
        onText(event.target.value);
      }}
      className={cn(inputBaseClasses, "resize-y px-3 py-2 font-mono text-xs leading-relaxed")}
    />
  );
}
