#include "reference_rates/sbi_forex_card/columns.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <limits>
#include <set>

#include "base/text.hpp"
#include "reference_rates/sbi_forex_card/rows.hpp"

namespace venra {
namespace {

constexpr std::string_view kAnchorHeading = "TT BUY";
constexpr double kHeadingWindow = 12;  // heading words within this of the anchor's y_mid
constexpr double kHeadingMargin = 2;   // ... and starting at most this far left of it
constexpr double kSameLine = 2.0;      // words this close to the heading row's y_mid stand on it
constexpr double kBandSplit = 0.5;
constexpr std::size_t kMaxKeyUnderscores = 3;

constexpr double kOpenLeft = std::numeric_limits<double>::lowest();
constexpr double kOpenRight = std::numeric_limits<double>::max();

const PlacedWord* find_anchor(const PageWords& words) {
  for (const PlacedWord& word : words) {
    if (normalise_text(word.text) == kAnchorHeading) return &word;
  }
  return nullptr;
}

// The y_mid of the first currency row below the anchor, found before the
// headings are known: codes then count when they end left of where a heading
// may start.
double first_row_below(const PageWords& words, const PlacedWord& anchor) {
  const double table_left = anchor.x0 - kHeadingMargin;
  RateColumns layout;
  layout.heading_bottom = anchor.y_mid + kSameLine;
  layout.codes = find_code_column(words, table_left, layout.heading_bottom);
  double first = kOpenRight;
  for (const CurrencyWord& currency : find_currency_words(words, table_left, layout)) {
    const double y = words[currency.word_index].y_mid;
    if (y > layout.heading_bottom && y < first) first = y;
  }
  return first;
}

bool is_key_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// heading_key's walk, fed piece by piece, so that pending heading words can be
// re-keyed after every word without joining them again.
class KeyBuilder {
 public:
  void add(std::string_view text) {
    for (char c : text) {
      if (is_key_char(c)) {
        raw_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      } else if (raw_.empty() || raw_.back() != '_') {
        raw_ += '_';
      }
    }
  }
  std::string key() const {
    std::string_view key = raw_;
    while (key.starts_with('_')) key.remove_prefix(1);
    while (key.ends_with('_')) key.remove_suffix(1);
    return std::string(key);
  }
  bool ends_in_buy_or_sell() const {
    // Never two "_" in a row, so trimming is constant work however long the
    // pending words grow.
    std::string_view key = raw_;
    while (key.starts_with('_')) key.remove_prefix(1);
    while (key.ends_with('_')) key.remove_suffix(1);
    return key.ends_with("_buy") || key.ends_with("_sell");
  }
  void clear() { raw_.clear(); }

 private:
  std::string raw_;
};

std::string join_key(const std::vector<const PlacedWord*>& words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i]->text;
  }
  return heading_key(normalise_text(joined));
}

// The headings read one after another as the page draws them; none when the
// words do not read as distinct rate keys with nothing left over.
std::optional<std::vector<std::string>> read_headings_in_order(const std::vector<const PlacedWord*>& heading_words) {
  std::vector<std::string> keys;
  KeyBuilder pending;
  bool anything_pending = false;
  for (const PlacedWord* word : heading_words) {
    // Upper-casing maps code point by code point, and every white-space run
    // becomes one "_" anyway, so keying the upper-cased words piece by piece
    // equals keying their normalised join.
    if (anything_pending) pending.add(" ");
    pending.add(to_upper(word->text));
    anything_pending = true;
    if (pending.ends_in_buy_or_sell()) {
      keys.push_back(pending.key());
      pending.clear();
      anything_pending = false;
    }
  }
  if (anything_pending || keys.empty()) return std::nullopt;
  std::set<std::string_view> seen;
  for (const std::string& key : keys) {
    if (!is_rate_column_key(key) || !seen.insert(key).second) return std::nullopt;
  }
  return keys;
}

}  // namespace

std::string normalise_text(std::string_view text) { return to_upper(collapse_whitespace(text)); }

std::string heading_key(std::string_view text) {
  KeyBuilder builder;
  builder.add(text);
  return builder.key();
}

bool is_rate_column_key(std::string_view key) {
  if (key.size() < 4) return false;
  if (!key.ends_with("_buy") && !(key.size() >= 5 && key.ends_with("_sell"))) return false;
  return static_cast<std::size_t>(std::count(key.begin(), key.end(), '_')) <= kMaxKeyUnderscores;
}

bool prints_rate_headings(const PageWords& words) { return find_anchor(words) != nullptr; }

Result<RateColumns> read_rate_columns(const PageWords& words) {
  const PlacedWord* anchor = find_anchor(words);
  if (anchor == nullptr) return ParseError::parse_error("SBI forex card rate sheet has no TT BUY column heading");

  // A row set close under the headings is no heading: the window ends above
  // the first row's line (more than the same-line distance above it). A
  // heading's lower line may come close to that row, so the cut is not
  // halfway.
  const double first_row_line = first_row_below(words, *anchor) - kSameLine;
  std::vector<const PlacedWord*> heading_words;
  double leftmost = kOpenRight;
  double heading_top = anchor->y_mid, heading_bottom = anchor->y_mid;
  for (const PlacedWord& word : words) {
    if (std::fabs(word.y_mid - anchor->y_mid) <= kHeadingWindow && word.y_mid < first_row_line &&
        word.x0 >= anchor->x0 - kHeadingMargin && holds_letter(word.text) && !normalise_text(word.text).empty()) {
      // A figure, a dash or a rule is no heading, however close under the
      // headings the first row is set.
      heading_words.push_back(&word);
      leftmost = std::min(leftmost, word.x0);
      heading_top = std::min(heading_top, word.y_mid);
      heading_bottom = std::max(heading_bottom, word.y_mid);
    }
  }

  std::vector<const PlacedWord*> left_to_right = heading_words;
  stable_sort_refs(left_to_right, [](const PlacedWord& a, const PlacedWord& b) { return a.x0 < b.x0; });

  // Words that overlap or touch horizontally are one printed heading, on
  // however many lines it is set.
  std::vector<std::vector<const PlacedWord*>> groups;
  double group_right = 0;
  for (const PlacedWord* word : left_to_right) {
    if (!groups.empty() && group_right >= word->x0) {
      groups.back().push_back(word);
      if (word->x1 > group_right) group_right = word->x1;
    } else {
      groups.push_back({word});
      group_right = word->x1;
    }
  }

  std::vector<RateColumn> columns;
  for (auto& group : groups) {
    RateColumn column{{}, group.front()->x0, group.front()->x1, kOpenLeft, kOpenRight};
    for (const PlacedWord* word : group) {
      if (word->x0 < column.x0) column.x0 = word->x0;
      if (word->x1 > column.x1) column.x1 = word->x1;
    }
    stable_sort_refs(group, word_reading_order);
    column.key = join_key(group);
    columns.push_back(std::move(column));
  }

  std::vector<RateColumn*> by_x;
  for (RateColumn& column : columns) by_x.push_back(&column);
  stable_sort_refs(by_x, [](const RateColumn& a, const RateColumn& b) { return a.x0 < b.x0; });
  for (std::size_t i = 1; i < by_x.size(); ++i) {
    const double split = (by_x[i - 1]->x1 + by_x[i]->x0) * kBandSplit;
    by_x[i - 1]->band_right = split;
    by_x[i]->band_left = split;
  }

  std::set<std::string_view> seen;
  for (const RateColumn* column : by_x) {
    if (!seen.insert(column->key).second) {
      return ParseError::parse_error("SBI forex card rate sheet prints the column '" + column->key + "' twice");
    }
  }

  const RateColumn* unplaced = nullptr;
  for (const RateColumn* column : by_x) {
    if (!is_rate_column_key(column->key)) {
      unplaced = column;
      break;
    }
  }
  RateColumns result;
  if (unplaced == nullptr) {
    for (const RateColumn* column : by_x) result.columns.push_back(*column);
  } else {
    auto keys = read_headings_in_order(heading_words);
    if (!keys) {
      return ParseError::parse_error("Could not place the column headings on this SBI forex card rate sheet; read '" +
                                     unplaced->key + "' as one heading");
    }
    result.headings_positioned = false;
    for (std::string& key : *keys) {
      result.columns.push_back({std::move(key), leftmost, leftmost, kOpenLeft, kOpenRight});
    }
  }
  result.heading_top = heading_top - kSameLine;
  result.heading_bottom = heading_bottom + kSameLine;
  result.codes = find_code_column(words, table_left_edge(result.columns), result.heading_bottom);
  return result;
}

}  // namespace venra
