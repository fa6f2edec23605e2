import { ownValue } from "@/lib/own-value";
import {
  Armchair,
  Bike,
  BookOpen,
  Box,
  Cable,
  Camera,
  Car,
  Cpu,
  Disc,
  Disc3,
  FileMusic,
  Gamepad,
  Gamepad2,
  HardDrive,
  House,
  HousePlug,
  Image,
  Keyboard,
  Lamp,
  Laptop,
  Monitor,
  Mouse,
  Music,
  Package,
  Plug,
  Printer,
  Puzzle,
  Rabbit,
  Rocket,
  Router,
  Smartphone,
  Speaker,
  Tablet,
  Tv,
  TvMinimalPlay,
  WalletCards,
  Watch,
  Wrench,
  type LucideIcon,
} from "lucide-react";

/** What `categoryIcon` reads of a category. */
export interface CategoryLike {
  id: string;
  icon?: string | null;
}

const byIcon: Record<string, LucideIcon> = {
  cd: Disc,
  dvd: Disc,
  game: Gamepad2,
  toy: Puzzle,
};

const byId: Record<string, LucideIcon> = {
  appliance: HousePlug,
  art: Image,
  audio_equipment: Speaker,
  bicycle: Bike,
  board_game: Puzzle,
  book: BookOpen,
  cable: Cable,
  camera: Camera,
  camera_lens: Camera,
  car: Car,
  cd: Disc,
  computer: Monitor,
  computer_peripheral: Mouse,
  cpu: Cpu,
  disk: HardDrive,
  dvd: Disc,
  furniture: Armchair,
  game: Gamepad2,
  games_console: Gamepad,
  graphics_card: Cpu,
  lamp: Lamp,
  laptop: Laptop,
  lego_set: Puzzle,
  mechanical_keyboard: Keyboard,
  monitor: Monitor,
  musical_instrument: Music,
  network_device: Router,
  other: Package,
  phone: Smartphone,
  playing_cards: WalletCards,
  power_adapter: Plug,
  printer: Printer,
  sculpture: Box,
  set_top_box: TvMinimalPlay,
  sheet_music: FileMusic,
  smart_home_device: House,
  soft_toy: Rabbit,
  speaker: Speaker,
  tablet: Tablet,
  tool: Wrench,
  toy: Rocket,
  tv: Tv,
  vinyl_record: Disc3,
  watch: Watch,
};

/** The icon used when there is no category or no entry for it. */
export const DEFAULT_CATEGORY_ICON: LucideIcon = Package;


/** The icon of a category: its `icon` override first, then the one of its id, else the box. */
export function categoryIcon(category: CategoryLike | null | undefined): LucideIcon {
  if (!category) return DEFAULT_CATEGORY_ICON;
  return ownValue(byIcon, category.icon) ?? ownValue(byId, category.id) ?? DEFAULT_CATEGORY_ICON;
}
