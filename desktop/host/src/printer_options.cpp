// The CUPS job options of a label: the user's, else the built-in ones of the four label profiles the
// host knows (Brother QL printers: media, page size and mapping, tape length, cutting, halftone,
// monochrome at 300 dpi).
#include "printer.h"

namespace printer {

// Chooses the CUPS job options for a label in a fixed order: the list the user saved for that
// label profile, then the user's general list, then a built-in list for a known profile id, then
// nothing. The first hit is returned whole, so user and built-in options are never merged. The
// built-in lists come from two builders, one with parameters for continuous rolls and one fixed
// for die-cut labels.
std::vector<std::string> continuous_roll_options(std::string_view page_size, std::string_view media,
                                                 std::string_view tape_length) {
  const std::string m(media);
  const std::string p(page_size);
  const std::string l(tape_length);
  return {
      "document-format=application/pdf",
      "media=" + m,
      "PageSize=" + p,
      "com.apple.print.PageToPaperMappingMediaName=" + m,
      "com.apple.print.PageToPaperMappingAllowScalingUp..b.=true",
      "com.apple.print.PageToPaperMappingType..n.=1",
      "BrTapeLength=" + l,
      "BrMargin=3.0",
      "BrCutLabel=1",
      "BrBiDiPrint=ON",
      "BrHalftonePattern=BrErrorDiffusion",
      "BrMultiColor=BrMultiColorMonochrome",
      "BrResolution=BrSpeed300x300dpi",
      "BrAutoTapeCut=ON",
      "BrCutAtEnd=ON",
      "BrRemoveBlkSpace=OFF",
      "ColorModel=Gray",
      "print-color-mode=monochrome",
      "printer-resolution=300dpi",
      "Resolution=300x300dpi",
      "BRMonoColor=Mono",
      "BRPrintQuality=Black",
      "sides=one-sided",
  };
}

// Unlike the roll list, this one has no margin, automatic cut, cut-at-end or blank-space option,
// and it needs no parameters because a single profile uses it.
std::vector<std::string> die_cut_options() {
  return {
      "document-format=application/pdf",
      "media=DC01",
      "PageSize=DC01",
      "com.apple.print.PageToPaperMappingMediaName=DC01",
      "com.apple.print.PageToPaperMappingAllowScalingUp..b.=true",
      "com.apple.print.PageToPaperMappingType..n.=1",
      "BrTapeLength=53.8",
      "BrCutLabel=1",
      "BrBiDiPrint=ON",
      "BrHalftonePattern=BrErrorDiffusion",
      "BrMultiColor=BrMultiColorMonochrome",
      "BrResolution=BrSpeed300x300dpi",
      "ColorModel=Gray",
      "print-color-mode=monochrome",
      "printer-resolution=300dpi",
      "Resolution=300x300dpi",
      "BRMonoColor=Mono",
      "BRPrintQuality=Black",
      "sides=one-sided",
  };
}

std::vector<std::string> options_for_label_profile(const config::DesktopPrinterConfig& printer,
                                                   std::string_view label_profile_id) {
  // An entry counts even when its list is empty: the result is then no options at all, not the
  // general ones.
  if (const auto it = printer.print_options_by_label_profile.find(std::string(label_profile_id));
      it != printer.print_options_by_label_profile.end()) {
    return it->second;
  }
  if (!printer.print_options.empty()) return printer.print_options;
  if (label_profile_id == "brother_ql_17mm_54mm_die_cut") return die_cut_options();
  // The label length appears twice and must agree: PageSize=Custom.50x18mm goes with
  // BrTapeLength=18, while media is the roll width, 50mm.
  if (label_profile_id == "brother_ql_50mm_continuous_18mm") {
    return continuous_roll_options("Custom.50x18mm", "50mm", "18");
  }
  if (label_profile_id == "brother_ql_29mm_continuous_29mm") {
    return continuous_roll_options("Custom.29x29mm", "29mm", "29");
  }
  if (label_profile_id == "brother_ql_29mm_continuous_15mm") {
    return continuous_roll_options("Custom.29x15mm", "29mm", "15");
  }
  // An unknown profile id is not an error here; the caller gets an empty list.
  return {};
}

}  // namespace printer
