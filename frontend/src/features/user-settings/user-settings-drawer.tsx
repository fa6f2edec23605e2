import { useEffect, useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { UserRound } from "lucide-react";
import { authApi } from "@/api/account";
import { serviceErrorText } from "@/api/errors";
import { isDesktopRuntime } from "@/api/shell";
import { useAuth } from "@/auth/auth-provider";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { BackendServerSettings } from "@/desktop/backend-server-settings";
import { LinkedAccountsSection } from "./linked-accounts-section";
import { PasskeysSection } from "./passkeys-section";
import { SectionHeading } from "./section-heading";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { useOnOpening } from "@/lib/use-on-opening";
import { currentUserKeys } from "@/lib/query-keys";

export const DISPLAY_NAME_MAX = 60;
const FORM_ID = "user-settings-form";

export function UserSettingsDrawer({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { user } = useAuth();
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const [desktop] = useState(isDesktopRuntime);
  const [name, setName] = useState("");
  const [errorText, setErrorText] = useState<string | null>(null);
  const save = useGuardedMutation({
    mutationFn: async (trimmed: string) => (await authApi.updateUser({ name: trimmed })).user,
    onSuccess: (saved) => {
      queryClient.setQueryData(currentUserKeys.all, saved);
      void queryClient.invalidateQueries({ queryKey: currentUserKeys.all });
      flash({ title: "Saved user settings", description: saved.email });
      onOpenChange(false);
    },
    onError: (failure) => setErrorText(serviceErrorText(failure, "Couldn't save user settings.")),
  });
  const saving = save.isPending;

  // Every opening starts from the current user.
  // The user is read when the drawer opens, not followed while it is open.
  useOnOpening(open, () => {
    setName(user?.name ?? "");
    setErrorText(null);
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setErrorText(null);
    const trimmed = name.trim();
    if (trimmed === "") {
      setErrorText("Name is required.");
      return;
    }
    save.mutate(trimmed);
  };

  return (
    <Drawer
      open={open}
      onOpenChange={onOpenChange}
      width="lg"
      title="User settings"
      description="Profile and sign-in settings for your Trovena account."
      footer={
        <>
          <Button variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="submit" form={FORM_ID} loading={saving} disabled={name.trim() === ""}>
            {saving ? "Saving..." : "Save changes"}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-6">
        <ProfileForm name={name} email={user?.email ?? ""} errorText={errorText} onNameChange={setName} onSubmit={submit} />
        {desktop ? null : (
          <div className="border-t pt-6">
            <PasskeysSection />
          </div>
        )}
        <div className="border-t pt-6">
          <LinkedAccountsSection />
        </div>
        <BackendServerSettings />
      </div>
    </Drawer>
  );
}

interface ProfileFormProps {
  name: string;
  email: string;
  errorText: string | null;
  onNameChange: (name: string) => void;
  onSubmit: (event: FormEvent) => void;
}

function ProfileForm({ name, email, errorText, onNameChange, onSubmit }: ProfileFormProps) {
  const nameRef = useRef<HTMLInputElement>(null);
  // The drawer focuses its panel as it opens; the name field takes the focus a frame later.
  useEffect(() => {
    const frame = requestAnimationFrame(() => nameRef.current?.focus({ preventScroll: true }));
    return () => cancelAnimationFrame(frame);
  }, []);
  return (
    <form id={FORM_ID} className="flex flex-col gap-4" onSubmit={onSubmit} noValidate>
      <SectionHeading icon={UserRound} title="Profile" description="Shown in the app header and database menus." />
      <div className="flex flex-col gap-2">
        <Label htmlFor="user-settings-name">Name</Label>
        <Input
          ref={nameRef}
          id="user-settings-name"
          autoComplete="name"
          maxLength={DISPLAY_NAME_MAX}
          required
          value={name}
          onChange={(event) => onNameChange(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-2">
        <span className="text-sm leading-none font-medium">Email address</span>
        <div className="flex h-10 items-center rounded-sm border border-input bg-muted/50 px-3 text-sm text-foreground/70">
          {email}
        </div>
      </div>
      {errorText !== null ? <Notice tone="error">{errorText}</Notice> : null}
    </form>
  );
}
