// The State Bank of India forex card rate sheet: a PDF of a page or a few with
// the title FOREX CARD RATES, the DATE and TIME of publication on page 1, and
// a rate table headed TT BUY, TT SELL and the like, one row per currency
// (name, then CODE/INR, then one figure per column). A sentence on the table
// page names the currencies quoted per hundred units.
//
// The glyphs of every page are merged into words once; the title, date,
// table, per-hundred sentence and rows are all read from those words.
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "base/dates.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "reference_rates/readers.hpp"
#include "reference_rates/sbi_forex_card/columns.hpp"
#include "reference_rates/sbi_forex_card/per_hundred.hpp"
#include "reference_rates/sbi_forex_card/rows.hpp"
#include "reference_rates/sbi_forex_card/sheet_date.hpp"
#include "reference_rates/sbi_forex_card/words.hpp"

namespace venra {
namespace {

constexpr std::string_view kRateCardTitle = "FOREX CARD RATES";
constexpr std::string_view kRatePair = "/INR";
// Either phrase marks the page that carries the rate table.
constexpr std::string_view kTablePhrases[] = {"TO BE USED AS REFERENCE RATES", "TRANSACTIONS BETWEEN RS. 10"};

// Only page 1 counts: a title further on belongs to some other document.
bool has_rate_card_title(const PageWords& words) { return page_text(words).find(kRateCardTitle) != std::string::npos; }

// The first page, page 1 included, that holds one of the table phrases; none
// when no page does. A sheet may wrap the sentence anywhere, so the phrase is
// read across line ends and however many blanks stand between its words.
std::vector<PageWords>::const_iterator find_rate_table_page(const std::vector<PageWords>& pages) {
  for (auto page = pages.begin(); page != pages.end(); ++page) {
    const std::string text = collapse_whitespace(page_text(*page));
    for (std::string_view phrase : kTablePhrases) {
      if (text.find(phrase) != std::string::npos) return page;
    }
  }
  return pages.end();
}

bool same_keys(const std::vector<RateColumn>& a, const std::vector<RateColumn>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const RateColumn& x, const RateColumn& y) { return x.key == y.key; });
}

// A table too long for its page goes on over the next ones; without reading
// them the sheet would come back short of currencies and still look whole.
// A page that repeats the very same headings keeps its own columns, since
// they may stand elsewhere on that page. A page with no heading row carries
// rows under the first page's columns, and a row there that does not fit
// them fails the read. A page headed by other keys is something else
// (another product's table) and ends the table. A page whose TT BUY headings
// do not read cannot be told either way, and passing over it could drop the
// table's last rows, so its failure fails the read.
struct TablePage {
  const PageWords* words;
  RateColumns columns;
};

Result<std::vector<TablePage>> continued_table(std::vector<PageWords>::const_iterator page,
                                               std::vector<PageWords>::const_iterator end, TablePage first) {
  std::vector<TablePage> table;
  table.push_back(std::move(first));
  for (; page != end; ++page) {
    if (!prints_rate_headings(*page)) {
      RateColumns carried = table.front().columns;
      carried.heading_top = std::numeric_limits<double>::max();
      carried.heading_bottom = std::numeric_limits<double>::lowest();
      table.push_back({&*page, std::move(carried)});
      continue;
    }
    VENRA_TRY(RateColumns columns, read_rate_columns(*page));
    if (!same_keys(columns.columns, table.front().columns.columns)) break;
    table.push_back({&*page, std::move(columns)});
  }
  return table;
}

// A word that prints a figure with a fraction, as the rates are printed;
// dates ("15.03.2024") and amounts in words are none.
bool prints_figure(const PlacedWord& word) {
  return !holds_letter(word.text) && word.text.find('.') != std::string::npos &&
         parse_decimal_without_commas(trim(word.text)).has_value();
}

// Pages the rate table does not cover may still print figures: another
// product's rates after the table, a table no phrase announces. Passed over,
// they would leave the sheet looking whole; the first line of the first such
// page names them.
Status no_figures_outside(const std::vector<PageWords>& pages, const std::vector<TablePage>& table) {
  for (const PageWords& page : pages) {
    const bool in_table =
        std::any_of(table.begin(), table.end(), [&](const TablePage& read) { return read.words == &page; });
    if (in_table) continue;
    for (const PageLine& line : page_lines(page)) {
      if (std::none_of(line.begin(), line.end(), [](const PlacedWord* word) { return prints_figure(*word); })) {
        continue;
      }
      return ParseError::parse_error("SBI forex card rate sheet prints figures in no rate table on page " +
                                     std::to_string(&page - pages.data() + 1) + ": '" + line_text(line) + "'");
    }
  }
  return {};
}

// A file holds one day's sheet. A later page may repeat the title and the
// date (over a cover page, or a table that runs on), but one dated another
// day is that day's sheet merged into the file: read on, its rates would be
// filed under the first day's date.
Status no_second_sheet(const std::vector<PageWords>& pages, const Date& date) {
  for (std::size_t page = 1; page < pages.size(); ++page) {
    if (!has_rate_card_title(pages[page])) continue;
    auto other = date_other_than(pages[page], date);
    if (!other) continue;
    return ParseError::parse_error("SBI forex card rate sheet holds a second sheet on page " + std::to_string(page + 1) +
                                   ", dated '" + *other + "' where page 1 is dated " + format_date(date) +
                                   ": pass each day's sheet as a file of its own");
  }
  return {};
}

// A currency the table lists twice has two sets of rates and no way to tell
// which is the sheet's.
Status each_currency_once(std::map<std::string, std::size_t>& listed, const CurrencyRows& rows,
                          std::size_t page_number) {
  for (const CurrencyRate& rate : rows.currencies) {
    auto [first, added] = listed.emplace(rate.currency, page_number);
    if (added) continue;
    return ParseError::parse_error(
        "SBI forex card rate sheet lists " + rate.currency + " twice, " +
        (first->second == page_number ? "on page " + std::to_string(page_number)
                                      : "on page " + std::to_string(first->second) + " and again on page " +
                                            std::to_string(page_number)) +
        ", each time at its own rates");
  }
  return {};
}

}  // namespace

Result<ReaderOutput<ReferenceRateSheet>> parse_reference_rates_sbi_forex_card(ParseContext& context,
                                                                              const ParseInput&) {
  auto document = cached_pdf_document(context);
  if (!document.ok()) return to_parse_error(document.error());
  auto words = document_words(**document);
  if (!words.ok()) return to_parse_error(words.error());
  if (!words.value().has_glyphs) {
    return ParseError::invalid_format(
        "No text layer: every page of this PDF is drawn as shapes or images, with no text to read, so it cannot be "
        "read as an SBI forex card rate sheet without OCR");
  }
  const std::vector<PageWords> pages = std::move(words).value().pages;
  if (pages.empty() || !has_rate_card_title(pages.front())) {
    return ParseError::invalid_format("Not an SBI forex card rate sheet: no rate card title found");
  }

  const std::optional<Date> creation_date = pdf_creation_date(**document);
  VENRA_TRY(const SheetDate printed, read_sheet_date(pages.front(), creation_date));
  VENRA_CHECK(no_second_sheet(pages, printed.date));

  const auto table_page = find_rate_table_page(pages);
  if (table_page == pages.end()) return ParseError::parse_error("SBI forex card rate sheet has no reference rates table");
  VENRA_TRY(RateColumns columns, read_rate_columns(*table_page));
  VENRA_TRY(const std::vector<TablePage> table, continued_table(table_page + 1, pages.end(), {&*table_page, columns}));
  VENRA_CHECK(no_figures_outside(pages, table));
  std::vector<const PageWords*> table_words;
  for (const TablePage& page : table) table_words.push_back(page.words);
  VENRA_TRY(const auto per_hundred, per_hundred_currencies(table_words));
  CurrencyRows rows;
  std::map<std::string, std::size_t> listed;  // each currency's page
  for (const TablePage& page : table) {
    const std::size_t page_number = static_cast<std::size_t>(page.words - pages.data()) + 1;
    VENRA_TRY(CurrencyRows more, read_currency_rows(*page.words, page.columns, per_hundred, page_number));
    VENRA_CHECK(each_currency_once(listed, more, page_number));
    rows.figuresMatchedByOrder = rows.figuresMatchedByOrder || more.figuresMatchedByOrder;
    for (CurrencyRate& rate : more.currencies) rows.currencies.push_back(std::move(rate));
  }
  if (rows.currencies.empty()) return ParseError::parse_error("SBI forex card rate sheet quotes no currencies");

  ReferenceRateSheet sheet;
  sheet.date = printed.date;
  if (printed.time_of_day) {
    const std::int32_t seconds = *printed.time_of_day;
    sheet.publishedAt = ist_datetime(LocalDateTime{printed.date, static_cast<std::uint8_t>(seconds / 3600),
                                                   static_cast<std::uint8_t>(seconds / 60 % 60),
                                                   static_cast<std::uint8_t>(seconds % 60), 0});
  }
  for (const RateColumn& column : columns.columns) sheet.columns.push_back(column.key);
  sheet.currencies = std::move(rows.currencies);
  sheet.figuresMatchedByOrder = rows.figuresMatchedByOrder;
  // Nothing on the sheet can be checked against anything else: the report
  // stays as it starts, passed with no checks.
  return ReaderOutput<ReferenceRateSheet>{std::move(sheet), ValidationReport{}};
}

Fingerprint fingerprint_reference_rates_sbi_forex_card(ParseContext& context) {
  auto document = cached_pdf_document(context);
  if (!document.ok()) return Fingerprint::none();
  const std::string page_one = to_upper(cached_pdf_text(**document));
  if (page_one.find(kRateCardTitle) == std::string::npos) return Fingerprint::none();
  if (page_one.find(kRatePair) != std::string::npos) return Fingerprint::strong("sbi-forex-card-rates");
  return Fingerprint::weak("sbi-forex-card-title");
}

}  // namespace venra
