import { useQueryClient } from "@tanstack/react-query";
import { useFlash } from "@/components/ui/flash";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";

export interface EditorSaveOptions<V> {
  save: (variables: V) => Promise<unknown>;
  /** Keys made stale by a successful save, besides the item's own. */
  invalidate: (readonly unknown[])[];
  flashTitle: string;
  flashDescription?: string;
  onSaved: () => void;
  onClose: () => void;
}

/** One save of an editor; a success refreshes, flashes and closes even after the drawer was closed. */
export function useEditorSave<V = void>(options: EditorSaveOptions<V>) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  return useGuardedMutation({
    mutationFn: options.save,
    onSuccess: () => {
      for (const queryKey of options.invalidate) void queryClient.invalidateQueries({ queryKey });
      options.onSaved();
      flash({ title: options.flashTitle, ...(options.flashDescription ? { description: options.flashDescription } : {}) });
      options.onClose();
    },
  });
}
