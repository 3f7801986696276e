// The fixed list of the eleven formats and what formats() reports of each.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "registry/ids.hpp"

namespace venra {

struct FormatDescriptor {
  FormatId id;
  Category category;
  std::string_view institution;
  std::string_view extension;
  bool password_protected;
  std::string_view download_url;
  std::string_view download_path;
  std::span<const Container> containers;
  bool enabled = true;
};

// The format whose id equals `text` byte for byte; no trimming, no case folding.
std::optional<FormatId> format_from_id(std::string_view text);

// The registry entry of one format.
const FormatDescriptor& format_descriptor(FormatId id);

// All eleven descriptors sorted by category (enumeration order), then
// institution, then id, byte-wise: the order formats() reports.
std::vector<FormatDescriptor> format_descriptors();

// Fields of the format's registry entry, for callers that need only one.
Category format_category(FormatId id);
std::string_view format_institution(FormatId id);
std::span<const Container> accepted_containers(FormatId id);

}  // namespace venra
