import {
  ClipboardCheck,
  CircleDot,
  Download,
  HandCoins,
  KeyRound,
  LayoutDashboard,
  MapPin,
  Package,
  Settings,
  ShieldCheck,
  SlidersHorizontal,
  Store,
  User,
  UserPlus,
  Users,
  UsersRound,
  type LucideIcon,
} from "lucide-react";

export interface NavEntry {
  label: string;
  path: string;
  icon: LucideIcon;
  active: (pathname: string) => boolean;
}

const startsWith = (base: string) => (pathname: string) => pathname.startsWith(base);
const exactly = (base: string) => (pathname: string) => pathname === base;

/** The three entries of the sidebar and the bottom bar. */
export function navEntries(databaseId: number): NavEntry[] {
  const base = `/databases/${databaseId}`;
  return [
    { label: "Dashboard", path: base, icon: LayoutDashboard, active: exactly(base) },
    { label: "Items", path: `${base}/items`, icon: Package, active: startsWith(`${base}/items`) },
    { label: "Settings", path: `${base}/settings`, icon: Settings, active: startsWith(`${base}/settings`) },
  ];
}

const SETTINGS_PAGES: [string, string, LucideIcon][] = [
  ["general", "General", SlidersHorizontal],
  ["exports", "Exports", Download],
  ["sources", "Sources", Store],
  ["locations", "Locations", MapPin],
  ["conditions", "Conditions", ClipboardCheck],
  ["statuses", "Statuses", CircleDot],
  ["owners", "Owners", User],
  ["assignees", "Assignees", Users],
  ["members", "Members", UserPlus],
  ["borrowers", "Borrowers", UsersRound],
  ["acquisition-types", "Acquisition Types", HandCoins],
  ["warranty-types", "Warranty Types", ShieldCheck],
  ["identifier-types", "Identifier Types", KeyRound],
];

/** The children of "Settings", shown in the expanded sidebar only, each active on its exact path. */
export function settingsEntries(databaseId: number): NavEntry[] {
  return SETTINGS_PAGES.map(([segment, label, icon]) => {
    const path = `/databases/${databaseId}/settings/${segment}`;
    return { label, path, icon, active: exactly(path) };
  });
}

/** Breadcrumb labels by path segment (a Map: segments come from the address bar). */
export const SEGMENT_LABELS: ReadonlyMap<string, string> = new Map([
  ["items", "Items"],
  ["settings", "Settings"],
  ...SETTINGS_PAGES.map(([segment, label]) => [segment, label] as [string, string]),
]);
