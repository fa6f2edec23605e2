// The tiles of the settings hub, in the order they are shown.
import type { LucideIcon } from "lucide-react";
import {
  CircleDot,
  ClipboardCheck,
  Download,
  HandCoins,
  KeyRound,
  MapPin,
  ShieldCheck,
  SlidersHorizontal,
  Store,
  User,
  UserPlus,
  Users,
  UsersRound,
} from "lucide-react";

export interface SettingsTileSpec {
  /** Relative to the database's own path. */
  to: string;
  icon: LucideIcon;
  title: string;
  description: string;
}

export const DATABASE_TILES: readonly SettingsTileSpec[] = [
  { to: "settings/general", icon: SlidersHorizontal, title: "General", description: "Database name and item numbering options." },
  { to: "settings/members", icon: UserPlus, title: "Members", description: "People with access to this database." },
  { to: "settings/exports", icon: Download, title: "Exports", description: "Download a complete copy of your item data and files." },
];

export const METADATA_TILES: readonly SettingsTileSpec[] = [
  { to: "settings/locations", icon: MapPin, title: "Locations", description: "Rooms, buildings, and vehicles where things live." },
  { to: "settings/owners", icon: User, title: "Owners", description: "People and groups that can own items." },
  { to: "settings/assignees", icon: Users, title: "Assignees", description: "People, rooms, or roles that items are assigned to." },
  { to: "settings/sources", icon: Store, title: "Sources", description: "Where items came from, with optional logos." },
  { to: "settings/conditions", icon: ClipboardCheck, title: "Conditions", description: "Labels you use when cataloging items." },
  { to: "settings/statuses", icon: CircleDot, title: "Statuses", description: "Lifecycle states like active, stored, broken." },
  { to: "settings/borrowers", icon: UsersRound, title: "Borrowers", description: "People and organisations that borrow items." },
  { to: "settings/acquisition-types", icon: HandCoins, title: "Acquisition Types", description: "How items enter your collection." },
  { to: "settings/warranty-types", icon: ShieldCheck, title: "Warranty Types", description: "Coverage labels for warranty tracking." },
  { to: "settings/identifier-types", icon: KeyRound, title: "Identifier Types", description: "Labels for ISBNs, serials, and other IDs." },
];
