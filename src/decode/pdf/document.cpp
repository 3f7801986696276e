#include "decode/pdf/document.hpp"

#include <exception>

#include "base/dates.hpp"
#include "base/text.hpp"
#include "decode/pdf/furniture.hpp"
#include "decode/pdf/lines.hpp"
#include "decode/pdf/qpdf.hpp"

namespace venra {

struct PdfDocument::PageReading {
  std::unique_ptr<PageWalk> walk;            // none when the page tree could not be read
  std::optional<ExtractionFailure> failure;  // where the walk stopped
  PositionedTextDevice glyphs;
};

PdfDocument::PdfDocument(std::unique_ptr<std::string> bytes, std::unique_ptr<QPDF> pdf)
    : bytes_(std::move(bytes)), pdf_(std::move(pdf)) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

Result<PdfDocument, DecodeError> open_pdf(std::string_view bytes, std::optional<std::string_view> password) {
  // qpdf reads the buffer in place for as long as the document lives, so the
  // document keeps its own copy rather than borrowing the caller's bytes.
  auto buffer = std::make_unique<std::string>(bytes);
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->setAttemptRecovery(true);
  // qpdf takes the password as a C string: one holding U+0000 would be cut
  // there and could open the file with only the text before it.
  if (password && password->find('\0') != std::string_view::npos) return DecodeError::incorrect_password();
  const std::string password_text(password.value_or(std::string_view()));
  try {
    pdf->processMemoryFile("input", buffer->data(), buffer->size(), password ? password_text.c_str() : nullptr);
  } catch (const QPDFExc& error) {
    // qpdf reports a security handler it does not know as unsupported; such
    // a document is locked all the same.
    if (error.getErrorCode() == qpdf_e_password || error.getErrorCode() == qpdf_e_unsupported) {
      if (password) return DecodeError::incorrect_password();
      return DecodeError::password_required();
    }
    return DecodeError::not_this_kind("Failed to load PDF: " + error.getMessageDetail());
  } catch (const std::exception& error) {
    return DecodeError::not_this_kind(std::string("Failed to load PDF: ") + error.what());
  }
  // A password can only be right for a locked document. A back end that
  // keeps one password for an account hands it with every statement, also
  // one saved without its lock: the user is told the file needs none.
  if (password && !pdf->isEncrypted()) {
    return DecodeError::incorrect_password("this PDF is not password-protected and reads without one");
  }
  // qpdf took the keys when it loaded the document and decrypts every string
  // and stream as it is read, nested ones included; without the entry the
  // document counts as unlocked for everyone after us.
  try {
    pdf->getTrailer().removeKey("/Encrypt");
  } catch (const std::exception& error) {
    return DecodeError::not_this_kind(std::string("Failed to load PDF: ") + error.what());
  }
  return PdfDocument(std::move(buffer), std::move(pdf));
}

Result<PdfDocument*, DecodeError> cached_pdf_document(ParseContext& context) {
  return context.pdf_view.get([&] { return open_pdf(context.bytes, context.password); });
}

std::optional<Date> pdf_creation_date(const PdfDocument& document) {
  try {
    auto info = const_cast<QPDF&>(document.pdf()).getTrailer().getKey("/Info");
    if (!info.isDictionary()) return std::nullopt;
    auto created = info.getKey("/CreationDate");
    if (!created.isString()) return std::nullopt;
    std::string raw = created.getStringValue();
    // A text string may also be written as UTF-16 with a byte-order mark.
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF) {
      raw = created.getUTF8Value();
    }
    if (utf8_error(raw)) return std::nullopt;
    std::string_view text = raw;
    while (text.starts_with("D:")) text.remove_prefix(2);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits < 8) return std::nullopt;
    // The calendar starts at the year 1: "D:00000115" is no date.
    return parse_date(text.substr(0, 8), "%Y%m%d");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// Glyphs whose baselines lie this close share a line of the page-1 text, as
// they do in the readers' own lines.
constexpr double kPageTextLineTolerance = 2.0;

// Starts the document's walk and runs its first page once, for both views:
// the text of its lines is kept (empty when the page cannot be read), the
// glyphs wait in the walk for the rest of the pages.
PdfDocument::PageReading& read_first_page(PdfDocument& document) {
  if (document.reading) return *document.reading;
  document.reading = std::make_unique<PdfDocument::PageReading>();
  PdfDocument::PageReading& reading = *document.reading;
  auto started = PageWalk::start(document.pdf(), ExtractionLimits::for_file(document.file_bytes()));
  if (!started.ok()) {
    reading.failure = std::move(started).error();
  } else {
    reading.walk = std::move(started).value();
    if (reading.walk->page_count() > 0) {
      if (auto ran = reading.walk->run_page(0, reading.glyphs); !ran.ok()) reading.failure = std::move(ran).error();
    }
  }
  document.page_text = std::string();
  if (!reading.failure && !reading.glyphs.pages.empty()) {
    // The fingerprints' phrases are read from the page's lines as placed, the
    // way the readers read them, so a page painted in any order, with a
    // watermark across it, is told by what it shows.
    append_line_texts(*document.page_text,
                      group_text_lines(keep_upright_chars(reading.glyphs.pages.front()), kPageTextLineTolerance));
  }
  return reading;
}

// The document's walk, page 1 read, taken over by one who reads the rest of
// the pages: once they are read the walk's fonts and forms go.
std::unique_ptr<PdfDocument::PageReading> take_reading(PdfDocument& document) {
  read_first_page(document);
  document.pages_taken = true;
  return std::move(document.reading);
}

DecodeError extraction_failed(const ExtractionFailure& failure) {
  return DecodeError::unreadable("Extraction failed: " + failure.text);
}

// Moves each finished page out of the glyph gatherer into the caller's
// extraction, and hands it over, its furniture marked, as soon as the pages
// that decide its furniture are in: a few pages are held, never the document.
class PageByPageDevice final : public TextDevice {
 public:
  PageByPageDevice(PositionedTextDevice& glyphs, PdfExtraction& extraction,
                   const std::function<void(std::size_t)>& read_page)
      : glyphs_(glyphs), extraction_(extraction), read_page_(read_page) {}

  void start_page(const PageFrame& frame) override { glyphs_.start_page(frame); }
  void add_glyph(const Matrix& matrix, double width, double char_spacing, double font_size,
                 std::string_view text) override {
    glyphs_.add_glyph(matrix, width, char_spacing, font_size, text);
  }
  void break_line() override { glyphs_.break_line(); }
  void begin_word() override { glyphs_.begin_word(); }
  void end_word() override { glyphs_.end_word(); }
  void finish_page() override {
    glyphs_.finish_page();
    hand_over();
  }

  // The pages the gatherer has finished, page 1 included when it was read
  // before the rest.
  void hand_over() {
    for (std::size_t i = 0; i < glyphs_.pages.size(); ++i) {
      draws_text_ = draws_text_ || !glyphs_.pages[i].empty();
      extraction_.pages.push_back(std::move(glyphs_.pages[i]));
      extraction_.line_starts.push_back(std::move(glyphs_.line_starts[i]));
      extraction_.texts.push_back(std::move(glyphs_.texts[i]));
      furniture_.add_page(extraction_.pages.back(), extraction_.line_starts.back());
    }
    glyphs_.pages.clear();
    glyphs_.line_starts.clear();
    glyphs_.texts.clear();
    while (next_page_ + PageFurniture::kPagesAhead < extraction_.pages.size()) hand(next_page_++);
  }

  // Every page not yet handed over, once no more pages come.
  void hand_over_rest() {
    hand_over();
    while (next_page_ < extraction_.pages.size()) hand(next_page_++);
  }

  bool draws_text() const { return draws_text_; }

 private:
  void hand(std::size_t page) {
    furniture_.mark(page, extraction_.pages[page], extraction_.line_starts[page]);
    read_page_(page);
  }

  PageFurniture furniture_;
  bool draws_text_ = false;
  std::size_t next_page_ = 0;  // the first page not yet handed over
  PositionedTextDevice& glyphs_;
  PdfExtraction& extraction_;
  const std::function<void(std::size_t)>& read_page_;
};

}  // namespace

Result<void, DecodeError> extract_pdf_pages(PdfDocument& document, PdfExtraction& extraction,
                                            const std::function<void(std::size_t page)>& read_page) {
  const std::unique_ptr<PdfDocument::PageReading> reading = take_reading(document);
  if (reading->failure) return extraction_failed(*reading->failure);
  extraction.max_text_lines = PdfExtraction::kTextLines.for_input(document.file_bytes());
  PageByPageDevice device(reading->glyphs, extraction, read_page);
  device.hand_over();
  for (std::size_t page = 1; page < reading->walk->page_count(); ++page) {
    if (auto ran = reading->walk->run_page(page, device); !ran.ok()) {
      device.hand_over_rest();
      return extraction_failed(ran.error());
    }
  }
  device.hand_over_rest();
  if (reading->walk->page_count() > 0) document.draws_text = device.draws_text();
  return {};
}

Result<PdfExtraction*, DecodeError> cached_pdf_extraction(PdfDocument& document) {
  auto view = document.extraction_view.get([&]() -> Result<PdfExtraction, DecodeError> {
    PdfExtraction extraction;
    VENRA_CHECK(extract_pdf_pages(document, extraction, [](std::size_t) {}));
    return extraction;
  });
  if (!view.ok()) return std::move(view).error();
  return view.value();
}

std::string_view cached_pdf_text(PdfDocument& document) {
  if (!document.page_text) read_first_page(document);
  return *document.page_text;
}

std::optional<bool> pdf_draws_text(PdfDocument& document) {
  if (document.draws_text) return document.draws_text;
  if (document.pages_taken) return std::nullopt;
  const PdfDocument::PageReading& first = read_first_page(document);
  if (first.failure) return std::nullopt;
  if (!first.glyphs.pages.empty() && !first.glyphs.pages.front().empty()) return true;
  if (!cached_pdf_extraction(document).ok()) return std::nullopt;
  return document.draws_text;
}

std::optional<std::string> pdf_text_failure(const PdfDocument& document) {
  if (!document.reading || !document.reading->failure) return std::nullopt;
  return extraction_failed(*document.reading->failure).text;
}

}  // namespace venra
