// The enumerations every per-format table is indexed by. Their order is the
// order of every table of the system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace venra {

enum class FormatId : std::uint8_t {
  ba_hdfc,
  ba_icici,
  ba_sbi,
  ba_bob,
  ba_axis,
  cc_hdfc,
  cc_icici,
  cc_axis,
  mf_cams,
  is_ibkr,
  rt_sbi_forex_card,
};
inline constexpr std::size_t kFormatCount = 11;

inline constexpr std::array<FormatId, kFormatCount> kAllFormats = {
    FormatId::ba_hdfc,  FormatId::ba_icici, FormatId::ba_sbi,  FormatId::ba_bob,
    FormatId::ba_axis,  FormatId::cc_hdfc,  FormatId::cc_icici, FormatId::cc_axis,
    FormatId::mf_cams,  FormatId::is_ibkr,  FormatId::rt_sbi_forex_card,
};

enum class Category : std::uint8_t {
  bank_account,
  credit_card,
  mutual_funds,
  intl_stocks,
  reference_rates,
};

enum class Container : std::uint8_t { ole2, zip, pdf, text, unknown };

constexpr std::size_t index_of(FormatId id) { return static_cast<std::size_t>(id); }

// The texts callers see and pass back: the format id, the category and
// container names of the output.
std::string_view format_id_text(FormatId id);
std::string_view category_name(Category category);
std::string_view container_name(Container container);

}  // namespace venra
