#include "statements/issuer_evidence.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

#include "base/regex.hpp"
#include "base/text.hpp"
#include "decode/pdf/document.hpp"
#include "decode/workbook/workbook.hpp"
#include "pipeline/context.hpp"
#include "registry/registry.hpp"

namespace venra {
namespace {

// An issuer as its statements print it: its names as a title starts with
// them, the brand its card products start with, and the bank code its IFSCs
// start with. Venra's own institutions stand here too: a file of one of them
// read as another's format is as much another issuer's.
struct Issuer {
  std::string_view display;
  std::initializer_list<std::string_view> names;  // upper case
  std::string_view card_brand;                    // upper case; empty: none
  std::string_view ifsc_bank;                     // the IFSC's first four letters
};

// Longer names before the names they start with ("SBI CARD" is no State Bank
// of India statement); the first issuer whose name starts a line decides it.
const std::array<Issuer, 33>& issuers() {
  static const std::array<Issuer, 33> table = {{
      {"HDFC Bank", {"HDFC BANK"}, "HDFC", "HDFC"},
      {"ICICI Bank", {"ICICI BANK"}, "ICICI", "ICIC"},
      {"SBI Card", {"SBI CARD", "SBI CARDS AND PAYMENT SERVICES"}, "", ""},
      {"State Bank of India", {"STATE BANK OF INDIA"}, "", "SBIN"},
      {"Bank of Baroda", {"BANK OF BARODA"}, "BOB", "BARB"},
      {"Axis Bank", {"AXIS BANK"}, "AXIS", "UTIB"},
      {"CAMS", {"CAMS", "COMPUTER AGE MANAGEMENT SERVICES"}, "", ""},
      {"KFintech", {"KFIN TECHNOLOGIES", "KFINTECH", "KARVY FINTECH", "KARVY COMPUTERSHARE"}, "", ""},
      {"Kotak Mahindra Bank", {"KOTAK MAHINDRA BANK"}, "KOTAK", "KKBK"},
      {"IndusInd Bank", {"INDUSIND BANK"}, "INDUSIND", "INDB"},
      {"Punjab National Bank", {"PUNJAB NATIONAL BANK"}, "PNB", "PUNB"},
      {"Yes Bank", {"YES BANK"}, "", "YESB"},
      {"IDFC FIRST Bank", {"IDFC FIRST BANK", "IDFC BANK"}, "IDFC FIRST", "IDFB"},
      {"Federal Bank", {"FEDERAL BANK", "THE FEDERAL BANK"}, "", "FDRL"},
      {"Canara Bank", {"CANARA BANK"}, "", "CNRB"},
      {"Union Bank of India", {"UNION BANK OF INDIA"}, "", "UBIN"},
      {"Bank of India", {"BANK OF INDIA"}, "", "BKID"},
      {"Central Bank of India", {"CENTRAL BANK OF INDIA"}, "", "CBIN"},
      {"Indian Overseas Bank", {"INDIAN OVERSEAS BANK"}, "", "IOBA"},
      {"Indian Bank", {"INDIAN BANK"}, "", "IDIB"},
      {"UCO Bank", {"UCO BANK"}, "", "UCBA"},
      {"Bank of Maharashtra", {"BANK OF MAHARASHTRA"}, "", "MAHB"},
      {"IDBI Bank", {"IDBI BANK"}, "", "IBKL"},
      {"RBL Bank", {"RBL BANK"}, "RBL", "RATN"},
      {"AU Small Finance Bank", {"AU SMALL FINANCE BANK"}, "", "AUBL"},
      {"Bandhan Bank", {"BANDHAN BANK"}, "", "BDBL"},
      {"Standard Chartered", {"STANDARD CHARTERED"}, "", "SCBL"},
      {"Citibank", {"CITIBANK"}, "", "CITI"},
      {"HSBC", {"HSBC", "THE HONGKONG AND SHANGHAI BANKING CORPORATION"}, "", "HSBC"},
      {"DBS Bank", {"DBS BANK"}, "", "DBSS"},
      {"South Indian Bank", {"SOUTH INDIAN BANK"}, "", "SIBL"},
      {"Karnataka Bank", {"KARNATAKA BANK"}, "", "KARB"},
      {"American Express", {"AMERICAN EXPRESS"}, "AMERICAN EXPRESS", ""},
  }};
  return table;
}

// The header ends where the table starts; a page or sheet this long without
// a table is read no further.
constexpr std::size_t kHeaderLines = 40;

// What may follow a name that titles the page: nothing, punctuation, another
// cell or column of the same line, the words of a title, or a label set on
// the title's line ("BANK OF BARODA DATE : 02/01/2024"). "STATE BANK OF
// INDIA COLONY" starting an address line is no title.
bool ends_title_name(std::string_view rest) {
  if (rest.empty()) return true;
  const unsigned char next = static_cast<unsigned char>(rest.front());
  if (!std::isalnum(next) && next != ' ') return true;
  if (rest.starts_with("  ")) return true;
  rest = trim_start(rest);
  if (rest.empty() || !std::isalnum(static_cast<unsigned char>(rest.front()))) return true;
  for (std::string_view word : {"LTD", "LIMITED", "PLC", "STATEMENT", "ACCOUNT", "CREDIT", "CONSOLIDATED", "FOREX", "DATE", "PAGE"}) {
    if (rest.starts_with(word) &&
        (rest.size() == word.size() || !std::isalnum(static_cast<unsigned char>(rest[word.size()])))) {
      return true;
    }
  }
  return false;
}

// The issuer whose name titles the line, or whose card product it names.
const Issuer* issuer_titling(std::string_view upper_line) {
  const std::string_view line = trim(upper_line);
  for (const Issuer& issuer : issuers()) {
    for (std::string_view name : issuer.names) {
      if (line.starts_with(name) && ends_title_name(line.substr(name.size()))) return &issuer;
    }
    if (!issuer.card_brand.empty() && line.starts_with(issuer.card_brand) &&
        line.substr(issuer.card_brand.size()).starts_with(" ") && line.find(" CARD") != std::string_view::npos) {
      return &issuer;
    }
  }
  return nullptr;
}

std::string_view category_noun(Category category) {
  switch (category) {
    case Category::bank_account: return "account statement";
    case Category::credit_card: return "credit card statement";
    case Category::mutual_funds: return "consolidated account statement";
    case Category::intl_stocks: return "activity statement";
    case Category::reference_rates: return "forex card rate sheet";
  }
  return "statement";
}

// "an" before a vowel sound: a vowel, or an initialism whose first letter is
// said with one ("an HDFC Bank", "an SBI Card").
std::string with_article(std::string_view name) {
  const std::string_view first_word = name.substr(0, name.find(' '));
  const bool initialism = std::all_of(first_word.begin(), first_word.end(),
                                      [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  const char first = name.empty() ? 'X' : name.front();
  const bool vowel = std::string_view("AEIOU").find(first) != std::string_view::npos ||
                     (initialism && std::string_view("FHLMNRSX").find(first) != std::string_view::npos);
  return (vowel ? "an " : "a ") + std::string(name);
}

// Lines of a header, split where a cell or page line holds several.
void add_lines(std::vector<std::string>& lines, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The printed start of a table row: a date ("01/04/2024", "2 May '24").
const Regex& dated_start() {
  static const Regex pattern(R"(^\s*\d{1,2}(?:[/\-.]\d{1,2}[/\-.]\d{2,4}|[\s\-][A-Za-z]{3}\b))");
  return pattern;
}

const Regex& amount_text() {
  static const Regex pattern(R"(^\s*[-+]?(?:INR|RS\.?|₹)?\s*[\d,]*\d\.\d\d\b)", true);
  return pattern;
}

// A table's heading: a cell that is a date column's heading.
bool heads_a_table(std::string_view upper_cell) {
  const std::string_view cell = trim(upper_cell);
  for (std::string_view heading : {"DATE", "TXN DATE", "TRAN DATE", "TRANSACTION DATE", "VALUE DATE", "POST DATE"}) {
    if (cell == heading) return true;
  }
  return false;
}

// The first rows of the sheet, cell by cell, up to its table's heading or
// first dated row with an amount; each row also as one line, for a label in
// one cell and its value in the next.
std::vector<std::string> sheet_header(const Sheet& sheet) {
  std::vector<std::string> lines;
  const std::size_t rows = std::min(kHeaderLines, sheet.row_count());
  for (std::size_t r = 0; r < rows; ++r) {
    std::string joined;
    bool dated = false;
    bool amount = false;
    bool heading = false;
    std::vector<std::string> cells;
    for (const Cell& cell : sheet.row(r)) {
      if (cell.kind() == CellKind::date_time || cell.kind() == CellKind::iso_date_time) {
        dated = true;
        continue;
      }
      if (cell.kind() == CellKind::number || cell.kind() == CellKind::integer) {
        amount = true;
        continue;
      }
      if (!cell.has_text()) continue;
      const std::string_view text = cell.text();
      if (trim(text).empty()) continue;
      heading = heading || heads_a_table(to_upper(text));
      if (dated_start().is_match(text)) {
        dated = true;
      } else if (amount_text().is_match(text)) {
        amount = true;
      }
      joined += text;
      joined += "  ";
      cells.emplace_back(text);
    }
    if (heading || (dated && amount)) break;
    for (const std::string& cell : cells) add_lines(lines, cell);
    lines.push_back(std::move(joined));
  }
  return lines;
}

// The lines of page 1 down to its table: the first dated line, or a line of
// column headings.
std::vector<std::string> page_header(std::string_view page_text) {
  std::vector<std::string> all;
  add_lines(all, page_text);
  std::vector<std::string> lines;
  for (std::string& line : all) {
    if (lines.size() == kHeaderLines) break;
    const std::string upper = to_upper(line);
    if (dated_start().is_match(upper)) break;
    const std::string_view text = trim(upper);
    if (text.starts_with("DATE ") || text.starts_with("TXN DATE") || text.starts_with("CURRENCY")) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

const Regex& labelled_ifsc() {
  static const Regex pattern(R"(\bIFSC(?:\s*CODE)?\s*[:.\-]?\s*([A-Z]{4})0[A-Z0-9]{6}\b)");
  return pattern;
}

bool reads_workbook(FormatId format) {
  const auto containers = accepted_containers(format);
  return std::find(containers.begin(), containers.end(), Container::zip) != containers.end();
}

}  // namespace

std::optional<OtherIssuer> other_issuer_in(std::span<const std::string> header, FormatId format) {
  const std::string_view own = format_institution(format);
  const bool bank_account = format_category(format) == Category::bank_account;
  for (const std::string& line : header) {
    const std::string upper = to_upper(line);
    if (const Issuer* issuer = issuer_titling(upper); issuer && issuer->display != own) {
      return OtherIssuer{std::string(issuer->display), "'" + std::string(trim(line)) + "'", format};
    }
    if (!bank_account) continue;
    const auto ifsc = labelled_ifsc().find(upper);
    if (!ifsc) continue;
    const std::string_view bank = ifsc->str(1);
    const std::string code(trim(ifsc->str(0).substr(ifsc->str(0).size() - 11)));
    const auto known = std::find_if(issuers().begin(), issuers().end(),
                                    [&](const Issuer& issuer) { return issuer.ifsc_bank == bank; });
    if (known == issuers().end()) {
      return OtherIssuer{"bank whose IFSCs begin " + std::string(bank), "IFSC " + code, format};
    }
    if (known->display != own) return OtherIssuer{std::string(known->display), "IFSC " + code, format};
  }
  return std::nullopt;
}

std::optional<OtherIssuer> other_issuer(ParseContext& context, FormatId format) {
  if (context.container == Container::pdf && !reads_workbook(format)) {
    auto document = cached_pdf_document(context);
    if (!document.ok()) return std::nullopt;
    return other_issuer_in(page_header(cached_pdf_text(**document)), format);
  }
  if ((context.container != Container::ole2 && context.container != Container::zip) || !reads_workbook(format)) {
    return std::nullopt;
  }
  auto workbook = cached_workbook(context);
  if (!workbook.ok()) return std::nullopt;
  for (const Sheet& sheet : workbook.value()->sheets) {
    if (!sheet.hidden) return other_issuer_in(sheet_header(sheet), format);
  }
  return std::nullopt;
}

std::string other_issuer_explanation(const OtherIssuer& other) {
  static const std::string readable = [] {
    std::string out;
    const auto list = [](std::initializer_list<FormatId> formats) {
      std::string names;
      std::size_t i = 0;
      for (FormatId format : formats) {
        if (i > 0) names += i + 1 == formats.size() ? " and " : ", ";
        names += format_institution(format);
        ++i;
      }
      return names;
    };
    out += "account statements of " + list({FormatId::ba_hdfc, FormatId::ba_icici, FormatId::ba_sbi,
                                            FormatId::ba_bob, FormatId::ba_axis});
    out += "; credit card statements of " + list({FormatId::cc_hdfc, FormatId::cc_icici, FormatId::cc_axis});
    out += "; " + std::string(format_institution(FormatId::mf_cams)) + " consolidated account statements";
    out += "; " + std::string(format_institution(FormatId::is_ibkr)) + " activity statements";
    out += "; and " + std::string(format_institution(FormatId::rt_sbi_forex_card)) + " forex card rate sheets";
    return out;
  }();
  return "it looks like " + with_article(other.issuer) + " file, not " +
         with_article(std::string(format_institution(other.format)) + " " +
                      std::string(category_noun(format_category(other.format)))) +
         ": its header prints " + other.evidence + ". venra reads " + readable;
}

}  // namespace venra
