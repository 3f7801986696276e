// Documents from real producers (a word processor, two spreadsheet programs,
// a PostScript distiller, a typesetter, two PDF libraries) against two independent
// extractors: every glyph they report must stand in ours with the same text
// at the same origin, every glyph of ours must be one they report, and where
// the reference starts a line, so must we.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <limits>
#include <sstream>

#include "decode/pdf/lines.hpp"
#include "pdf_test_support.hpp"

namespace venra {
namespace {

using pdf_testing::open_fixture;

struct ReferenceGlyph {
  std::size_t page;
  std::string text;
  double x, y;
  int line_start;  // -1 where the file does not say
};

std::vector<ReferenceGlyph> read_reference(const std::string& name) {
  std::ifstream in(std::string(VENRA_FIXTURES_DIR) + "/pdf/" + name);
  std::vector<ReferenceGlyph> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string page, text, x, y, start;
    std::getline(fields, page, '\t');
    std::getline(fields, text, '\t');
    std::getline(fields, x, '\t');
    std::getline(fields, y, '\t');
    const bool has_start = static_cast<bool>(std::getline(fields, start, '\t'));
    rows.push_back({std::stoul(page) - 1, text, std::stod(x), std::stod(y), has_start ? std::stoi(start) : -1});
  }
  return rows;
}

// One code point of one of our glyphs: references split a glyph that stands
// for several characters (a ligature, a Devanagari conjunct) into one entry
// per character, all at the glyph's origin.
struct Unit {
  std::size_t glyph;
  std::string text;
  bool used = false;
};

std::vector<std::string> code_points(std::string_view text) {
  std::vector<std::string> points;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    points.emplace_back(text.substr(i, length));
    i += length;
  }
  return points;
}

bool is_blank(std::string_view text) {
  return text.empty() || text == " " || text == "\xC2\xA0" || text == "\t";
}

// A reference glyph that the reference reads otherwise than we do, for a
// reason given where it is listed; x or y NaN stands for any.
struct Disputed {
  std::size_t page;
  double x, y;
};

struct Comparison {
  std::string pdf, reference;
  std::vector<Disputed> disputed = {};
  double x_tolerance = 0.01;
  std::vector<Disputed> disputed_starts = {};  // glyphs whose line start alone differs
};

bool is_disputed(const std::vector<Disputed>& disputed, std::size_t page, double x, double y) {
  for (const Disputed& d : disputed) {
    if (d.page == page + 1 && (std::isnan(d.y) || std::abs(d.y - y) <= 0.01) &&
        (std::isnan(d.x) || std::abs(d.x - x) <= 0.01))
      return true;
  }
  return false;
}

void expect_agreement(const Comparison& c) {
  SCOPED_TRACE(c.pdf + " against " + c.reference);
  PdfDocument document = open_fixture(c.pdf);
  auto extraction = cached_pdf_extraction(document);
  ASSERT_TRUE(extraction.ok()) << extraction.error().text;
  const auto& pages = extraction.value()->pages;
  const auto& starts = extraction.value()->line_starts;

  std::vector<std::vector<Unit>> units(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (std::size_t i = 0; i < pages[p].size(); ++i)
      for (const std::string& point : code_points(pages[p][i].text)) units[p].push_back({i, point});
  // The references place glyphs as drawn; ours stand on the page as shown.
  const std::vector<PageFrame> frames = pdf_testing::page_frames(document);
  std::vector<std::vector<std::pair<double, double>>> drawn(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const PositionedChar& glyph : pages[p]) drawn[p].push_back(pdf_testing::as_drawn(frames.at(p), glyph.x0, glyph.y0));

  std::size_t missing = 0, wrong_starts = 0, checked = 0;
  for (const ReferenceGlyph& row : read_reference(c.reference)) {
    ASSERT_LT(row.page, pages.size());
    if (is_disputed(c.disputed, row.page, row.x, row.y)) continue;
    // pdfium reports a code that no map gives a text as the code itself,
    // and a hyphen that ends a line as 2; only the glyph's place counts.
    if (static_cast<unsigned char>(row.text[0]) < 0x20) {
      for (Unit& unit : units[row.page]) {
        const auto [x0, y0] = drawn[row.page][unit.glyph];
        if (!unit.used && std::abs(y0 - row.y) <= 0.01 && std::abs(x0 - row.x) <= c.x_tolerance) {
          unit.used = true;
          break;
        }
      }
      continue;
    }
    ++checked;
    Unit* match = nullptr;
    for (Unit& unit : units[row.page]) {
      const auto [x0, y0] = drawn[row.page][unit.glyph];
      if (!unit.used && unit.text == row.text && std::abs(y0 - row.y) <= 0.01 &&
          std::abs(x0 - row.x) <= c.x_tolerance) {
        match = &unit;
        break;
      }
    }
    if (match == nullptr) {
      if (++missing <= 10) {
        ADD_FAILURE() << "page " << row.page + 1 << ": '" << row.text << "' at " << row.x << ", " << row.y;
      }
      continue;
    }
    match->used = true;
    const bool ours = starts[row.page][match->glyph];
    const bool differs = row.line_start >= 0 && (row.line_start == 1) != ours;
    if (differs && !is_disputed(c.disputed_starts, row.page, row.x, row.y) && ++wrong_starts <= 10) {
      ADD_FAILURE() << "page " << row.page + 1 << ": '" << row.text << "' at " << row.x << ", " << row.y
                    << (ours ? " starts a line for us only" : " starts a line for the reference only");
    }
  }
  EXPECT_EQ(missing, 0u) << "reference glyphs that we do not have";
  EXPECT_EQ(wrong_starts, 0u) << "line starts that differ";
  EXPECT_GT(checked, 100u);

  std::size_t extra = 0;
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const Unit& unit : units[p]) {
      const auto [x0, y0] = drawn[p][unit.glyph];
      if (unit.used || is_blank(unit.text) || is_disputed(c.disputed, p, x0, y0)) continue;
      if (++extra <= 10) {
        ADD_FAILURE() << "ours only, page " << p + 1 << ": '" << unit.text << "' at " << x0 << ", " << y0;
      }
    }
  EXPECT_EQ(extra, 0u) << "glyphs of ours that the reference does not have";
}

const double kAny = std::numeric_limits<double>::quiet_NaN();

// The word processor draws the Hindi vowel sign before its consonant and
// says what the cluster reads as with /ActualText; neither reference reads
// that, so where the replacement changes a glyph's text they differ from us:
// the second consonant of "विवरण" has no text map (pdfium gives its code,
// pdfminer nothing, we the replacement's "व"), and the consonant after the
// vowel sign of "राशि" is already in the sign's map, so pdfminer reads "शिश".
const std::vector<Disputed> kReplacedClusters = {{1, 69.4, 66.101}, {1, 120.304, 66.101}, {2, 196.8, 268.301}};
// The same clusters in the tagged document.
const std::vector<Disputed> kReplacedStyledClusters = {{1, 66.9, 147.001}, {1, 118.7, 174.001}, {1, 80.99, 174.001}};

TEST(ProducerDocuments, AgreeWithPdfminer) {
  const Comparison cases[] = {
      {"producer-writer.pdf", "producer-writer.pdfminer.tsv", kReplacedClusters},
      {"producer-styles.pdf", "producer-styles.pdfminer.tsv", kReplacedStyledClusters},
      {"producer-layout.pdf", "producer-layout.pdfminer.tsv"},
      // The Devanagari headings: one glyph draws the vowel sign ि of both
      // विवरण and निकासी, and its text map can name only the first cluster;
      // the spreadsheet program says the right one with /ActualText, which
      // pdfminer does not read.
      {"producer-calc.pdf", "producer-calc.pdfminer.tsv", {{1, kAny, 49.607}}},
      {"producer-gnumeric.pdf", "producer-gnumeric.pdfminer.tsv"},
      {"producer-ps.pdf", "producer-ps.pdfminer.tsv"},
      // The distiller drops the /ActualText sequences and writes a broken
      // map for the vowel-sign glyph; both references read it as we do.
      {"producer-redistilled.pdf", "producer-redistilled.pdfminer.tsv"},
      {"producer-redistilled-gnumeric.pdf", "producer-redistilled-gnumeric.pdfminer.tsv"},
      {"producer-redistilled-fpdf.pdf", "producer-redistilled-fpdf.pdfminer.tsv"},
      // The report library sets letters that its standard font lacks (Ł, ź)
      // in the dingbats font; pdfminer reads those codes as Latin letters
      // with other widths, which shifts the rest of their lines. pdfium
      // agrees with us there.
      {"producer-report.pdf", "producer-report.pdfminer.tsv", {{1, kAny, 124}, {2, kAny, 72}, {2, kAny, 176}}},
      // The origin in pdfminer's glyph matrix leaves the text rise out, so
      // its super- and subscripts stand on the baseline; pdfium raises them
      // as we do.
      {"producer-flowing.pdf", "producer-flowing.pdfminer.tsv",
       {{1, 119.517, kAny}, {1, 135.022, kAny}, {1, 186.059, kAny}, {1, 189.659, kAny}}},
      {"producer-shows.pdf", "producer-shows.pdfminer.tsv"},
      // pdfminer gives the typesetter's fi ligature (code 140, 556 units in
      // the font's Widths) no advance, so the rest of its line runs early;
      // pdfium agrees with us.
      {"producer-groff.pdf", "producer-groff.pdfminer.tsv", {{2, kAny, 299.6}}},
      {"producer-fpdf.pdf", "producer-fpdf.pdfminer.tsv"},
  };
  for (const Comparison& c : cases) expect_agreement(c);
}

TEST(ProducerDocuments, AgreeWithPdfium) {
  const Comparison cases[] = {
      {"producer-writer.pdf", "producer-writer.pdfium.tsv", kReplacedClusters},
      // pdfium starts a line where text comes back down from a superscript
      // and at every glyph of a turned run (x 103.1) and after it; for us a
      // line is a baseline of the text flow, and those stay on theirs.
      {"producer-styles.pdf", "producer-styles.pdfium.tsv", kReplacedStyledClusters, 0.01,
       {{1, 106.2, 95.301}, {1, 103.1, kAny}, {1, 107.99, 114.801}}},
      // pdfium joins a word hyphenated at a line end to the next line, and
      // puts a rupee sign that the word processor draws from a fallback font
      // after the rest of its line first; we keep the order of drawing.
      {"producer-layout.pdf", "producer-layout.pdfium.tsv", {}, 0.01,
       {{1, 56.8, 112.501}, {1, 56.8, 231.301}, {1, 56.8, 350.101}, {2, 168.7, 126.501}, {2, 168.7, 310.101},
        {1, kAny, 155.701}, {1, kAny, 274.501}, {1, kAny, 393.301}}},
      // pdfium starts the Devanagari heading row at the vowel sign drawn
      // second; the first glyph drawn there starts it for us.
      {"producer-calc.pdf", "producer-calc.pdfium.tsv", {}, 0.01, {{1, 29.31, 49.607}}},
      {"producer-gnumeric.pdf", "producer-gnumeric.pdfium.tsv"},
      {"producer-ps.pdf", "producer-ps.pdfium.tsv"},
      {"producer-redistilled.pdf", "producer-redistilled.pdfium.tsv"},
      {"producer-redistilled-gnumeric.pdf", "producer-redistilled-gnumeric.pdfium.tsv"},
      // As in the second library's own document, below.
      {"producer-redistilled-fpdf.pdf", "producer-redistilled-fpdf.pdfium.tsv", {}, 0.01,
       {{1, 566.93, 113.39}}},
      // pdfium rounds the embedded font's fractional widths, so its x drifts
      // along a line (pdfminer checks x to the hundredth).
      {"producer-report.pdf", "producer-report.pdfium.tsv", {}, 1.0},
      // As above for the widths; and pdfium starts a line where text comes
      // back from a raised or lowered run, which stays on its line for us.
      {"producer-flowing.pdf", "producer-flowing.pdfium.tsv", {}, 1.0, {{1, 123.52, 207}, {1, 139.025, 207}}},
      {"producer-shows.pdf", "producer-shows.pdfium.tsv"},
      {"producer-groff.pdf", "producer-groff.pdfium.tsv"},
      // A run turned by 30 degrees in a text object of its own starts a line
      // for us; pdfium runs it on from the line before.
      {"producer-fpdf.pdf", "producer-fpdf.pdfium.tsv", {}, 0.01, {{1, 566.93, 113.39}}},
  };
  for (const Comparison& c : cases) expect_agreement(c);
}

// Only where glyphs stand: every reference glyph on one of ours, every one
// of ours that has text under a reference glyph.
void expect_same_origins(const std::string& pdf, const std::string& reference, const std::vector<Disputed>& disputed) {
  SCOPED_TRACE(pdf + " against " + reference);
  PdfDocument document = open_fixture(pdf);
  const auto& pages = cached_pdf_extraction(document).value()->pages;
  const std::vector<ReferenceGlyph> rows = read_reference(reference);
  auto near = [](const PositionedChar& glyph, const ReferenceGlyph& row) {
    return std::abs(glyph.x0 - row.x) <= 0.01 && std::abs(glyph.y0 - row.y) <= 0.01;
  };
  for (const ReferenceGlyph& row : rows) {
    const auto& glyphs = pages.at(row.page);
    EXPECT_TRUE(std::any_of(glyphs.begin(), glyphs.end(), [&](const auto& g) { return near(g, row); }))
        << "page " << row.page + 1 << ": '" << row.text << "' at " << row.x << ", " << row.y;
  }
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const PositionedChar& glyph : pages[p]) {
      if (is_blank(glyph.text) || is_disputed(disputed, p, glyph.x0, glyph.y0)) continue;
      EXPECT_TRUE(
          std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.page == p && near(glyph, row); }))
          << "ours only, page " << p + 1 << ": '" << glyph.text << "' at " << glyph.x0 << ", " << glyph.y0;
    }
}

// Nine Indian scripts from the word processor: the references place every
// glyph where we do, but read the clusters that the producer replaces with
// /ActualText glyph by glyph, into the wrong order or with letters twice or
// missing; so their texts are not compared, the lines' are.
TEST(ProducerDocuments, IndianScriptsReadAsWritten) {
  // Glyphs whose code has no text map of its own, which neither reference
  // reports, carry a replacement for us.
  const std::vector<Disputed> unmapped = {{1, 99.4, 53.5}, {1, 92.4, 82.7}, {1, 107.3, 143.9}};
  expect_same_origins("producer-scripts.pdf", "producer-scripts.pdfminer.tsv", unmapped);
  expect_same_origins("producer-scripts.pdf", "producer-scripts.pdfium.tsv", unmapped);
  PdfDocument document = open_fixture("producer-scripts.pdf");
  std::vector<std::string> lines;
  for (const TextLine& line : group_text_lines(cached_pdf_extraction(document).value()->pages.at(0), 3.0)) {
    lines.push_back(line.text);
  }
  const std::vector<std::string> expected = {
      "खाता संख्या: १२३४ शेष राशि ₹ ५,६७,८९०.१२ क्रेडिट",
      "অ্যাকাউন্ট বিবরণী — জমা ৳ ১,২৩,৪৫৬.০০ কোম্পানি",
      "கணக்கு அறிக்கை — கொடுப்பனவு ₹ 12,345.00 தொகை",
      "ખાતાનું નિવેદન — જમા રકમ ₹ ૧૨,૩૪૫.૦૦ ક્રેડિટ",
      "ఖాతా వివరణ — నిల్వ ₹ 98,765.43 క్రెడిట్",
      "ಖಾತೆ ಹೇಳಿಕೆ — ಬಾಕಿ ₹ 4,321.00 ಕ್ರೆಡಿಟ್",
      // The sign ് after റ്റ is drawn a hair right of where the vowel sign
      // of the next cluster starts, so ordering by x puts it after that
      // cluster.
      "അക്കൗണ്ട് സ്റ്റേറ്റമെ് ന്റ് — ബാക്കി ₹ 7,654.32",
      "ਖਾਤਾ ਬਿਆਨ — ਬਕਾਇਆ ₹ 1,111.11 ਕ੍ਰੈਡਿਟ",
      // The vowel sign ି has no advance and sits over its consonant, so the
      // gap rule, measured from its right edge, sees a blank after it.
      "ଖାତା ବି ବରଣୀ — ବାକି  ₹ 2,222.22 କ୍ରେ ଡି ଟ",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ProducerDocuments, CreationDatesInEachProducersForm) {
  // Forms seen: D:20240401000000Z00'00', D:20000101000000+00'00', and the
  // word processor's D:YYYYMMDDHHmmSSZ' with its stray apostrophe.
  EXPECT_EQ(pdf_creation_date(open_fixture("producer-fpdf.pdf")), (Date{2024, 4, 1}));
  EXPECT_EQ(pdf_creation_date(open_fixture("producer-report.pdf")), (Date{2000, 1, 1}));
  for (const char* name : {"producer-writer.pdf", "producer-calc.pdf", "producer-gnumeric.pdf", "producer-ps.pdf",
                           "producer-groff.pdf"}) {
    EXPECT_TRUE(pdf_creation_date(open_fixture(name)).has_value()) << name;
  }
}

TEST(ProducerDocuments, ReplacementTextReadsAsTheProducerMeantIt) {
  PdfDocument document = open_fixture("producer-writer.pdf");
  const std::string_view text = cached_pdf_text(document);
  EXPECT_NE(text.find("\xE0\xA4\x96\xE0\xA4\xBE\xE0\xA4\xA4\xE0\xA4\xBE \xE0\xA4\xB5\xE0\xA4\xBF\xE0\xA4\xB5"
                      "\xE0\xA4\xB0\xE0\xA4\xA3 \xE2\x80\x94 \xE0\xA4\xB6\xE0\xA5\x87\xE0\xA4\xB7 \xE0\xA4\xB0"
                      "\xE0\xA4\xBE\xE0\xA4\xB6\xE0\xA4\xBF \xE2\x82\xB9 1,23,456.78"),
            std::string_view::npos)
      << text.substr(0, 300);
  PdfDocument sheet = open_fixture("producer-calc.pdf");
  // Page 1's text is its lines as placed: the sign ं of संदर्भ stands a hair
  // right of the next consonant's left edge, as in the lines above.
  EXPECT_NE(cached_pdf_text(sheet).find("दिनांक विवरण सदं र्भ निकासी जमा शेष"), std::string_view::npos)
      << cached_pdf_text(sheet).substr(0, 300);
}

TEST(ProducerDocuments, LockedCopiesOpenOnlyWithTheirPasswordAndReadAlike) {
  using Tag = DecodeError::Tag;
  const std::pair<const char*, const char*> copies[] = {
      {"producer-locked-rc4-40.pdf", "producer-writer.pdf"},
      {"producer-locked-rc4-128.pdf", "producer-calc.pdf"},
      {"producer-locked-aes-128.pdf", "producer-ps.pdf"},
      {"producer-locked-aes-256.pdf", "producer-gnumeric.pdf"},  // also with object streams
      {"producer-locked-rc4-crypt-filter.pdf", "producer-groff.pdf"},
      {"producer-locked-aes-256-r5.pdf", "producer-fpdf.pdf"},
  };
  for (const auto& [locked, plain_name] : copies) {
    SCOPED_TRACE(locked);
    const std::string bytes = pdf_testing::fixture_bytes(locked);
    auto without = open_pdf(bytes, std::nullopt);
    ASSERT_FALSE(without.ok());
    EXPECT_EQ(without.error().tag, Tag::password_required);
    auto wrong = open_pdf(bytes, "owner-pw-not");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().tag, Tag::incorrect_password);

    for (const char* password : {"user-pw", "owner-pw"}) {
      PdfDocument copy = open_fixture(locked, password);
      PdfDocument plain = open_fixture(plain_name);
      const PdfExtraction& expected = *cached_pdf_extraction(plain).value();
      auto extraction = cached_pdf_extraction(copy);
      ASSERT_TRUE(extraction.ok());
      ASSERT_EQ(extraction.value()->pages.size(), expected.pages.size());
      for (std::size_t p = 0; p < expected.pages.size(); ++p) {
        ASSERT_EQ(extraction.value()->pages[p].size(), expected.pages[p].size());
        for (std::size_t i = 0; i < expected.pages[p].size(); ++i) {
          EXPECT_EQ(extraction.value()->pages[p][i].text, expected.pages[p][i].text);
          EXPECT_EQ(extraction.value()->pages[p][i].x0, expected.pages[p][i].x0);
          EXPECT_EQ(extraction.value()->pages[p][i].y0, expected.pages[p][i].y0);
        }
      }
      EXPECT_EQ(cached_pdf_text(copy), cached_pdf_text(plain));
      // The Info dictionary's strings are encrypted too.
      EXPECT_TRUE(pdf_creation_date(plain).has_value());
      EXPECT_EQ(pdf_creation_date(copy), pdf_creation_date(plain));
    }
  }
}

}  // namespace
}  // namespace venra
