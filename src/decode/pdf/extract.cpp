#include "decode/pdf/extract.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "decode/pdf/content_lexer.hpp"
#include "decode/pdf/fonts.hpp"
#include "decode/pdf/qpdf.hpp"

namespace venra {
namespace {

constexpr std::uint32_t op(std::string_view name) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < name.size() && i < 3; ++i) {
    key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  }
  return key;
}

struct GraphicsState {
  Matrix ctm;
  PdfFont* font = nullptr;
  double font_size = 0;
  double char_spacing = 0;
  double word_spacing = 0;
  double horizontal_scale = 1;
  double leading = 0;
  double rise = 0;
};

struct Operand {
  ContentToken::Kind kind = ContentToken::Kind::end;
  double number = 0;
  std::uint32_t begin = 0;  // string and name bytes in the pool; array items in array_items
  std::uint32_t size = 0;
};

// Nested graphics-state saves beyond this are counted, not stored.
constexpr std::size_t kMaxSavedStates = 4096;

// What one content stream's font and form names stand for, asked of the
// object model once each: a page that sets the same font or draws the same
// (or a missing) form a million times then costs a map lookup each time, not
// two dictionary walks. Bounded, so that a stream of ever new names cannot
// grow it.
struct NameLookups {
  std::map<std::string, PdfFont*, std::less<>> fonts;
  std::map<std::string, QPDFObjectHandle, std::less<>> forms;  // a null handle: no form by that name
};
constexpr std::size_t kMaxRememberedNames = 256;
// A name looked up in the object model costs about as much as this many
// plain operators, and counts so against the operator caps: a stream of ever
// new names then meets them as soon in time as one of cheap operators.
constexpr std::size_t kNameLookupCost = 4;

// A page as its place in the page tree shows it: the page object itself,
// never a copy, and what it inherits (its own entry, else that of the nearest
// node above it by /Parent).
struct ListedPage {
  QPDFObjectHandle page;
  QPDFObjectHandle resources, media_box, crop_box, rotate;
};

// A page box's corners, put in order; nothing when the entry is no array of
// four numbers.
std::optional<std::array<double, 4>> page_box(const QPDFObjectHandle& entry) {
  QPDFObjectHandle box = entry;
  if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!box.getArrayItem(i).getValueAsNumber(v[i])) return std::nullopt;
  }
  return std::array<double, 4>{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                               std::max(v[1], v[3])};
}

PageFrame page_frame(const ListedPage& page) {
  PageFrame frame;
  std::array<double, 4> visible = {frame.llx, frame.lly, frame.urx, frame.ury};
  if (auto media = page_box(page.media_box)) visible = *media;
  // A crop box reaching past the media shows only the media; one that
  // misses it altogether is a fault, and the media is what is shown.
  if (auto crop = page_box(page.crop_box)) {
    const std::array<double, 4> cut = {std::max(visible[0], (*crop)[0]), std::max(visible[1], (*crop)[1]),
                                       std::min(visible[2], (*crop)[2]), std::min(visible[3], (*crop)[3])};
    if (cut[0] < cut[2] && cut[1] < cut[3]) visible = cut;
  }
  frame.llx = visible[0], frame.lly = visible[1], frame.urx = visible[2], frame.ury = visible[3];
  // Viewers turn a page only by whole quarters; any other angle is ignored.
  QPDFObjectHandle rotate = page.rotate;
  if (rotate.isInteger()) {
    const long long degrees = rotate.getIntValue();
    if (degrees % 90 == 0) frame.quarter_turns = static_cast<int>(((degrees / 90) % 4 + 4) % 4);
  }
  return frame;
}

class Interpreter {
 public:
  explicit Interpreter(const ExtractionLimits& limits) : limits_(limits) {
    budget_.max_total = limits.max_decoded_bytes;
    budget_.max_stream = limits.max_stream_bytes;
    fallback_font_ = PdfFont::fallback();
  }

  // Pages share the walk's fonts, forms and counts, whichever device each
  // one is run into.
  Result<void, ExtractionFailure> run_page(const ListedPage& page, TextDevice& device) {
    device_ = &device;
    device_->start_page(page_frame(page));
    gs_ = GraphicsState();
    saved_.clear();
    uncounted_saves_ = 0;
    marked_.clear();
    uncounted_marks_ = 0;
    tm_ = tlm_ = Matrix();
    last_line_origin_.reset();
    gap_pending_ = false;
    last_blank_ = true;  // nothing painted yet on the page
    line_origin_moved_ = true;
    next_line_pending_ = false;
    operators_ = 0;
    page_glyphs_ = 0;

    std::string content;
    std::string_view shown;
    QPDFObjectHandle contents = QPDFObjectHandle(page.page).getKey("/Contents");
    const bool shared = contents.isStream() && contents.isIndirect();
    if (shared && contents.getObjGen() == last_page_contents_) {
      // Pages that share one content stream, page after page, decode it
      // once; its bytes still count at every page, as a form's do.
      VENRA_CHECK(budget_.count_read_again(last_page_content_.size()));
      shown = last_page_content_;
    } else if (contents.isStream()) {
      VENRA_TRY(content, read_stream(contents, budget_));
      shown = content;
      if (shared) {
        last_page_contents_ = contents.getObjGen();
        last_page_content_ = std::move(content);
        shown = last_page_content_;
      }
    } else if (contents.isArray()) {
      for (auto& part : contents.aitems()) {
        VENRA_TRY(std::string piece, read_stream(part, budget_));
        // Parts of a page's content are one stream split at token edges.
        content += piece;
        content.push_back('\n');
      }
      shown = content;
    }
    VENRA_CHECK(run_content(shown, page.resources, 0));
    device_->finish_page();
    return {};
  }

 private:
  Result<void, ExtractionFailure> run_content(std::string_view content, QPDFObjectHandle resources, int depth) {
    using Kind = ContentToken::Kind;
    ContentLexer lexer(content);
    NameLookups names;
    std::vector<Operand> operands;
    int array_depth = 0;
    std::size_t array_start = 0;
    auto clear = [&] {
      operands.clear();
      array_items_.clear();
      pool_.clear();
      array_depth = 0;
    };
    for (;;) {
      const ContentToken token = lexer.next();
      switch (token.kind) {
        case Kind::end:
          return {};
        case Kind::number:
          operands.push_back({Kind::number, token.number, 0, 0});
          break;
        case Kind::name:
        case Kind::string:
          operands.push_back({token.kind, 0, static_cast<std::uint32_t>(pool_.size()),
                              static_cast<std::uint32_t>(token.text.size())});
          pool_.append(token.text);
          break;
        case Kind::array_open:
          if (array_depth++ == 0) array_start = operands.size();
          break;
        case Kind::array_close:
          if (array_depth > 0 && --array_depth == 0) {
            Operand array{Kind::array_open, 0, static_cast<std::uint32_t>(array_items_.size()),
                          static_cast<std::uint32_t>(operands.size() - array_start)};
            array_items_.insert(array_items_.end(), operands.begin() + static_cast<std::ptrdiff_t>(array_start),
                                operands.end());
            operands.resize(array_start);
            operands.push_back(array);
          }
          break;
        case Kind::dict_open: {
          // Dictionary operands are marked-content properties; of those only
          // a replacement text (/ActualText) matters to the text.
          Operand properties{Kind::dict_open, 0, 0, 0};
          int dict_depth = 1;
          bool after_key = false;
          while (dict_depth > 0) {
            const ContentToken inner = lexer.next();
            if (inner.kind == Kind::end) return {};
            if (inner.kind == Kind::dict_open) ++dict_depth;
            if (inner.kind == Kind::dict_close) --dict_depth;
            if (dict_depth == 1 && after_key && inner.kind == Kind::string) {
              properties = {Kind::dict_open, 1, static_cast<std::uint32_t>(pool_.size()),
                            static_cast<std::uint32_t>(inner.text.size())};
              pool_.append(inner.text);
            }
            after_key = dict_depth == 1 && inner.kind == Kind::name && inner.text == "ActualText";
          }
          operands.push_back(properties);
          break;
        }
        case Kind::dict_close:
          break;
        case Kind::keyword: {
          VENRA_CHECK(count_operators(1));
          if (token.text == "BI") {
            lexer.skip_inline_image();
          } else if (token.text.size() <= 3) {
            VENRA_CHECK(execute(op(token.text), operands, resources, names, depth));
          }
          clear();
          break;
        }
      }
    }
  }

  // Every operator passes here, so the common case is kept to the two
  // comparisons and the failure is made apart.
  Result<void, ExtractionFailure> count_operators(std::size_t count) {
    operators_ += count;
    all_operators_ += count;
    if (operators_ <= limits_.max_operators_per_page && all_operators_ <= limits_.max_operators) [[likely]] {
      return {};
    }
    return operator_limit_failure();
  }

  ExtractionFailure operator_limit_failure() const {
    if (operators_ > limits_.max_operators_per_page) {
      return ExtractionFailure{"a page has more than " + std::to_string(limits_.max_operators_per_page) +
                               " operators"};
    }
    return ExtractionFailure{"the document has more than " + std::to_string(limits_.max_operators) + " operators"};
  }

  double number(const std::vector<Operand>& operands, std::size_t from_end) const {
    const Operand& operand = operands[operands.size() - from_end];
    return operand.kind == ContentToken::Kind::number ? operand.number : 0;
  }

  std::string_view bytes_of(const Operand& operand) const {
    return std::string_view(pool_).substr(operand.begin, operand.size);
  }

  // The string operand of Tj, ' and " shown as one word; operators missing
  // it are skipped as the others are.
  Result<void, ExtractionFailure> show_word(const std::vector<Operand>& operands) {
    if (operands.empty() || operands.back().kind != ContentToken::Kind::string) return {};
    device_->begin_word();
    VENRA_CHECK(show(bytes_of(operands.back())));
    device_->end_word();
    return {};
  }

  void set_line(const Matrix& line) {
    tm_ = tlm_ = line;
    line_origin_moved_ = true;
    next_line_pending_ = false;
  }

  void next_line(double tx, double ty) { set_line(Matrix{1, 0, 0, 1, tx, ty} * tlm_); }

  Result<void, ExtractionFailure> execute(std::uint32_t code, std::vector<Operand>& operands,
                                          QPDFObjectHandle& resources, NameLookups& names, int depth) {
    const std::size_t n = operands.size();
    switch (code) {
      case op("q"):
        if (saved_.size() < kMaxSavedStates) {
          saved_.push_back(gs_);
        } else {
          ++uncounted_saves_;
        }
        break;
      case op("Q"):
        if (uncounted_saves_ > 0) {
          --uncounted_saves_;
        } else if (!saved_.empty()) {
          gs_ = saved_.back();
          saved_.pop_back();
        }
        break;
      case op("cm"):
        if (n >= 6) {
          gs_.ctm = Matrix{number(operands, 6), number(operands, 5), number(operands, 4),
                           number(operands, 3), number(operands, 2), number(operands, 1)} *
                    gs_.ctm;
          line_origin_moved_ = true;
        }
        break;
      case op("BT"):
        set_line(Matrix());
        break;
      case op("ET"):
        break;
      case op("Tc"):
        if (n >= 1) gs_.char_spacing = number(operands, 1);
        break;
      case op("Tw"):
        if (n >= 1) gs_.word_spacing = number(operands, 1);
        break;
      case op("Tz"):
        if (n >= 1) gs_.horizontal_scale = number(operands, 1) / 100;
        break;
      case op("TL"):
        if (n >= 1) gs_.leading = number(operands, 1);
        break;
      case op("Ts"):
        if (n >= 1) gs_.rise = number(operands, 1);
        break;
      case op("Tf"):
        if (n >= 2) {
          gs_.font_size = number(operands, 1);
          const Operand& name = operands[n - 2];
          gs_.font = nullptr;
          if (name.kind == ContentToken::Kind::name) {
            const std::string_view raw = bytes_of(name);
            if (auto known = names.fonts.find(raw); known != names.fonts.end()) {
              gs_.font = known->second;
            } else {
              VENRA_CHECK(count_operators(kNameLookupCost));
              VENRA_TRY(gs_.font, font_named(resources, raw));
              if (names.fonts.size() < kMaxRememberedNames) names.fonts.emplace(raw, gs_.font);
            }
          }
        }
        break;
      case op("Td"):
        if (n >= 2) next_line(number(operands, 2), number(operands, 1));
        break;
      case op("TD"):
        if (n >= 2) {
          gs_.leading = -number(operands, 1);
          next_line(number(operands, 2), number(operands, 1));
        }
        break;
      case op("Tm"):
        if (n >= 6) {
          set_line(Matrix{number(operands, 6), number(operands, 5), number(operands, 4), number(operands, 3),
                          number(operands, 2), number(operands, 1)});
        }
        break;
      case op("T*"):
        // The line ends when text is shown on the new line. Some producers
        // end every string with T* and then place the next one themselves,
        // often further along the same baseline; that placement decides.
        next_line(0, -gs_.leading);
        next_line_pending_ = true;
        break;
      case op("Tj"):
        return show_word(operands);
      case op("'"):
        next_line(0, -gs_.leading);
        device_->break_line();
        return show_word(operands);
      case op("\""):
        if (n >= 3) {
          gs_.word_spacing = number(operands, 3);
          gs_.char_spacing = number(operands, 2);
        }
        next_line(0, -gs_.leading);
        device_->break_line();
        return show_word(operands);
      case op("TJ"):
        if (n >= 1 && operands[n - 1].kind == ContentToken::Kind::array_open) {
          // Each string of the array is a run of its own: producers that
          // set words apart by offsets instead of blanks still get their
          // gaps seen by the plain-text rendering.
          const Operand& array = operands[n - 1];
          for (std::uint32_t i = 0; i < array.size; ++i) {
            const Operand& item = array_items_[array.begin + i];
            if (item.kind == ContentToken::Kind::string) {
              device_->begin_word();
              VENRA_CHECK(show(bytes_of(item)));
              device_->end_word();
            } else if (item.kind == ContentToken::Kind::number) {
              adjust(item.number);
            }
          }
        }
        break;
      case op("BMC"):
        open_marked_content(std::nullopt);
        break;
      case op("BDC"):
        if (n >= 1 && operands[n - 1].kind == ContentToken::Kind::dict_open && operands[n - 1].number == 1) {
          VENRA_CHECK(count_replacement_text(operands[n - 1].size));
          open_marked_content(QPDFObjectHandle::newString(std::string(bytes_of(operands[n - 1]))).getUTF8Value());
        } else if (n >= 1 && operands[n - 1].kind == ContentToken::Kind::name) {
          VENRA_TRY(std::optional<std::string> actual_text, named_actual_text(resources, bytes_of(operands[n - 1])));
          open_marked_content(std::move(actual_text));
        } else {
          open_marked_content(std::nullopt);
        }
        break;
      case op("EMC"):
        if (uncounted_marks_ > 0) {
          --uncounted_marks_;
        } else if (!marked_.empty()) {
          marked_.pop_back();
        }
        break;
      case op("Do"):
        if (n >= 1 && operands[n - 1].kind == ContentToken::Kind::name) {
          const std::string_view raw = bytes_of(operands[n - 1]);
          auto known = names.forms.find(raw);
          if (known == names.forms.end()) {
            VENRA_CHECK(count_operators(kNameLookupCost));
            QPDFObjectHandle form = form_named(resources, raw);
            if (names.forms.size() >= kMaxRememberedNames) return run_form(form, resources, depth);
            known = names.forms.emplace(raw, form).first;
          }
          VENRA_CHECK(run_form(known->second, resources, depth));
        }
        break;
      default:
        break;
    }
    return {};
  }

  // A producer that draws a cluster in another order than it is read (a
  // Devanagari vowel sign before its consonant) or as glyphs whose maps say
  // too much or too little wraps them in a sequence with /ActualText. Its
  // text goes to the sequence's first glyph, the rest keep their places
  // with no text, so the line reads as the producer meant it.
  void open_marked_content(std::optional<std::string> actual_text) {
    if (marked_.size() >= kMaxSavedStates) {
      ++uncounted_marks_;
      return;
    }
    marked_.push_back({actual_text.has_value(), std::move(actual_text).value_or(std::string())});
  }

  // Replacement texts are converted afresh at every sequence, and one kept
  // in the resources can be named over and over; their bytes are counted so
  // that converting them cannot take longer than the rest of the walk.
  Result<void, ExtractionFailure> count_replacement_text(std::size_t bytes) {
    replacement_text_bytes_ += bytes;
    if (replacement_text_bytes_ > limits_.max_replacement_text_bytes) {
      return ExtractionFailure{"the document's replacement texts hold more than " +
                               std::to_string(limits_.max_replacement_text_bytes >> 20) + " MiB"};
    }
    return {};
  }

  Result<std::optional<std::string>, ExtractionFailure> named_actual_text(QPDFObjectHandle& resources,
                                                                         std::string_view raw_name) {
    if (!resources.isDictionary()) return std::optional<std::string>();
    QPDFObjectHandle properties = resources.getKey("/Properties");
    if (!properties.isDictionary()) return std::optional<std::string>();
    QPDFObjectHandle entry = properties.getKey("/" + decode_pdf_name(raw_name));
    if (!entry.isDictionary()) return std::optional<std::string>();
    QPDFObjectHandle text = entry.getKey("/ActualText");
    if (!text.isString()) return std::optional<std::string>();
    VENRA_CHECK(count_replacement_text(text.getStringValue().size()));
    return std::optional<std::string>(text.getUTF8Value());
  }

  Result<PdfFont*, ExtractionFailure> font_named(QPDFObjectHandle& resources, std::string_view raw_name) {
    if (!resources.isDictionary()) return fallback_font_.get();
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return fallback_font_.get();
    QPDFObjectHandle font = fonts.getKey("/" + decode_pdf_name(raw_name));
    if (!font.isDictionary()) return fallback_font_.get();
    const QPDFObjGen id = font.getObjGen();
    if (id.isIndirect()) {
      if (auto it = fonts_.find(id); it != fonts_.end()) return it->second.get();
    } else if (auto it = direct_fonts_.find(font.getObjectPtr()); it != direct_fonts_.end()) {
      return it->second.font.get();
    }
    VENRA_TRY(std::unique_ptr<PdfFont> loaded, PdfFont::load(font, budget_));
    PdfFont* result = loaded.get();
    if (id.isIndirect()) {
      fonts_.emplace(id, std::move(loaded));
    } else {
      direct_fonts_.emplace(font.getObjectPtr(), DirectFont{font, std::move(loaded)});
    }
    return result;
  }

  // A word gap that a writer drew as a TJ offset or by placing the next word
  // along the same baseline, with no blank glyph, reads as the blank it
  // stands for: a blank glyph fills it, so every reader builds the same
  // words and lines as from blanks. A gap from a quarter of the height (less
  // rounding, as lines read a gap) to 0.65 of it (a fixed-pitch blank) is a
  // word gap; a wider one sets cells apart and stays a gap.
  void blank_for_gap(const Matrix& next, double size) {
    constexpr double kNarrowestBlank = 0.25 * (1 - 0.02);
    constexpr double kWidestBlank = 0.65;
    constexpr double kBaselineShare = 0.1;
    if (last_blank_) return;
    const double length = std::sqrt(next.a * next.a + next.b * next.b);
    const double height = std::abs(size) * std::sqrt(next.c * next.c + next.d * next.d);
    if (!(length > 0) || !std::isfinite(length) || !(height > 0)) return;
    const double end_x = last_origin_x_ + last_advance_ * last_direction_x_;
    const double end_y = last_origin_y_ + last_advance_ * last_direction_y_;
    const double dx = next.e - end_x, dy = next.f - end_y;
    const double along = (dx * next.a + dy * next.b) / length;
    const double across = (dy * next.a - dx * next.b) / length;
    if (!(std::abs(across) <= kBaselineShare * height) || !(along >= kNarrowestBlank * height) ||
        !(along <= kWidestBlank * height)) {
      return;
    }
    // A blank counts against the glyph bounds as any glyph does, so that a
    // TJ array of offsets cannot double a page's glyphs.
    if (++page_glyphs_ > limits_.max_glyphs_per_page || ++glyphs_ > limits_.max_glyphs) return;
    Matrix blank = next;
    blank.e = end_x;
    blank.f = end_y;
    device_->add_glyph(blank, along / (std::abs(size) * length), gs_.char_spacing, size, " ");
  }

  // A TJ number moves the next glyph back by thousandths of the font size.
  void adjust(double thousandths) {
    gap_pending_ = true;
    const double shift = -thousandths / 1000 * gs_.font_size;
    const PdfFont* font = gs_.font ? gs_.font : fallback_font_.get();
    if (font->vertical()) {
      advance(0, shift);
    } else {
      advance(shift * gs_.horizontal_scale, 0);
    }
  }

  void advance(double tx, double ty) {
    tm_.e += tx * tm_.a + ty * tm_.c;
    tm_.f += tx * tm_.b + ty * tm_.d;
  }

  // See break_line in extract.hpp for when a line ends. The distance is
  // taken across the writing direction, so that rotated pages, whose lines
  // stack along x, end their lines too.
  void settle_line_origin() {
    line_origin_moved_ = false;
    const Matrix line = tlm_ * gs_.ctm;
    double dx = line.a, dy = line.b;
    const double length = std::hypot(dx, dy);
    if (length > 0 && std::isfinite(length)) {
      dx /= length;
      dy /= length;
    } else {
      dx = 1, dy = 0;
    }
    // Half the font's height on the page: a baseline nudged by less (a
    // cell set a hair lower, a superscript) stays on its line.
    const double height = std::abs(gs_.font_size) * std::hypot(line.c, line.d);
    bool moved = true;
    if (last_line_origin_) {
      const double across = (line.e - last_line_origin_->first) * dy - (line.f - last_line_origin_->second) * dx;
      // A superscript is set smaller and raised by more than half its own
      // height; measured against the text it rises from, it stays inside.
      const double base = across < 0 ? std::max(height, last_line_height_) : height;
      moved = !(std::abs(across) <= std::max(0.01, 0.5 * base));
    }
    if (moved || next_line_pending_) {
      device_->break_line();
    } else {
      gap_pending_ = true;
    }
    next_line_pending_ = false;
    last_line_origin_.emplace(line.e, line.f);
    last_line_height_ = std::isfinite(height) ? height : 0;
  }

  Result<void, ExtractionFailure> show(std::string_view bytes) {
    if (line_origin_moved_) settle_line_origin();
    PdfFont* font = gs_.font ? gs_.font : fallback_font_.get();
    const double size = gs_.font_size;
    const double scale = gs_.horizontal_scale;
    const bool vertical = font->vertical();
    std::optional<std::string> over;
    // The outermost replacement wins: it stands for everything inside it.
    auto replacing = std::find_if(marked_.begin(), marked_.end(), [](const auto& m) { return m.replaces; });
    // Inside one string the glyphs move only the text matrix's origin, so
    // the rest of each glyph's matrix is worked out once for the string, by
    // the same products that the whole matrices would give.
    const Matrix& ctm = gs_.ctm;
    const Matrix to_page = tm_ * ctm;
    Matrix rendering = Matrix{scale, 0, 0, 1, 0, gs_.rise} * to_page;
    font->for_each_glyph(bytes, [&](const PdfFont::Glyph& glyph) {
      if (over) return;
      if (++page_glyphs_ > limits_.max_glyphs_per_page) {
        over = "a page shows more than " + std::to_string(limits_.max_glyphs_per_page) + " glyphs";
        return;
      }
      if (++glyphs_ > limits_.max_glyphs) {
        over = "the document shows more than " + std::to_string(limits_.max_glyphs) + " glyphs";
        return;
      }
      // A replacement text named once in the page's resources can be given
      // to a glyph shown again and again.
      glyph_text_bytes_ += replacing != marked_.end() ? replacing->text.size() : glyph.text.size();
      if (glyph_text_bytes_ > limits_.max_glyph_text_bytes) {
        over = "the document's glyphs hold more than " + std::to_string(limits_.max_glyph_text_bytes >> 20) +
               " MiB of text";
        return;
      }
      double origin_x = 0, origin_y = gs_.rise;
      if (vertical) {
        origin_x = -font->vertical_origin_x(glyph.width) * size;
        origin_y = gs_.rise - font->vertical_origin_y() * size;
      }
      const double to_page_e = tm_.e * ctm.a + tm_.f * ctm.c + ctm.e;
      const double to_page_f = tm_.e * ctm.b + tm_.f * ctm.d + ctm.f;
      rendering.e = origin_x * to_page.a + origin_y * to_page.c + to_page_e;
      rendering.f = origin_x * to_page.b + origin_y * to_page.d + to_page_f;
      const bool blank = glyph.text.size() == 1 && glyph.text[0] == ' ';
      if (gap_pending_) {
        gap_pending_ = false;
        if (!vertical && !blank && replacing == marked_.end()) blank_for_gap(rendering, size);
      }
      last_origin_x_ = rendering.e;
      last_origin_y_ = rendering.f;
      last_advance_ = size * glyph.width;
      last_blank_ = blank;
      if (replacing != marked_.end()) {
        device_->add_glyph(rendering, glyph.width, gs_.char_spacing, size, replacing->text);
        replacing->text.clear();
      } else {
        device_->add_glyph(rendering, glyph.width, gs_.char_spacing, size, glyph.text);
      }
      // Word spacing applies to the single-byte code 32 only.
      const double spacing = gs_.char_spacing + (glyph.bytes == 1 && glyph.code == 32 ? gs_.word_spacing : 0);
      if (vertical) {
        advance(0, font->vertical_advance(glyph.code) * size + spacing);
      } else {
        advance((glyph.width * size + spacing) * scale, 0);
      }
    });
    last_direction_x_ = rendering.a;
    last_direction_y_ = rendering.b;
    if (vertical) last_blank_ = true;
    if (over) return ExtractionFailure{std::move(*over)};
    return {};
  }

  // The Form XObject of that name in `resources`, or a null handle when the
  // name stands for no form (an image, nothing).
  QPDFObjectHandle form_named(QPDFObjectHandle& resources, std::string_view raw_name) {
    if (!resources.isDictionary()) return {};
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return {};
    QPDFObjectHandle form = xobjects.getKey("/" + decode_pdf_name(raw_name));
    if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) return {};
    return form;
  }

  Result<void, ExtractionFailure> run_form(QPDFObjectHandle form, QPDFObjectHandle& resources, int depth) {
    if (!form.isInitialized()) return {};
    const QPDFObjGen id = form.getObjGen();
    for (const QPDFObjGen& active : active_forms_) {
      if (active == id) return ExtractionFailure{"a Form XObject draws itself"};
    }
    if (depth + 1 > limits_.max_form_depth) {
      return ExtractionFailure{"Form XObjects nest deeper than " + std::to_string(limits_.max_form_depth) + " levels"};
    }
    QPDFObjectHandle dict = form.getDict();
    Matrix matrix;
    QPDFObjectHandle m = dict.getKey("/Matrix");
    if (m.isArray() && m.getArrayNItems() == 6) {
      double v[6];
      bool numeric = true;
      for (int i = 0; i < 6; ++i) numeric = numeric && m.getArrayItem(i).getValueAsNumber(v[i]);
      if (numeric) matrix = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    const std::string* content;
    if (auto it = form_contents_.find(id); it != form_contents_.end() && id.isIndirect()) {
      // A form drawn again is read again: its bytes count at every draw, as
      // a page's do, so that a small file drawing a large form over and over
      // costs no more than the bytes it may decode.
      VENRA_CHECK(budget_.count_read_again(it->second.size()));
      content = &it->second;
    } else {
      VENRA_TRY(std::string data, read_stream(form, budget_));
      content = &(form_contents_[id] = std::move(data));
    }
    QPDFObjectHandle form_resources = dict.getKey("/Resources");
    if (!form_resources.isDictionary()) form_resources = resources;

    // A form runs in a saved state; its text objects are its own.
    const GraphicsState outer = gs_;
    const std::size_t outer_saves = saved_.size();
    const std::size_t outer_uncounted = uncounted_saves_;
    const Matrix outer_tm = tm_, outer_tlm = tlm_;
    const std::size_t outer_marks = marked_.size();
    const std::size_t outer_uncounted_marks = uncounted_marks_;
    gs_.ctm = matrix * gs_.ctm;
    line_origin_moved_ = true;
    active_forms_.push_back(id);
    // The operand buffers belong to the caller's operator; keep them apart.
    std::vector<Operand> outer_items;
    std::string outer_pool;
    outer_items.swap(array_items_);
    outer_pool.swap(pool_);
    auto ran = run_content(*content, form_resources, depth + 1);
    outer_items.swap(array_items_);
    outer_pool.swap(pool_);
    active_forms_.pop_back();
    if (!ran.ok()) return ran;
    gs_ = outer;
    saved_.resize(std::min(saved_.size(), outer_saves));
    uncounted_saves_ = outer_uncounted;
    // A form's unbalanced sequences end with the form.
    marked_.resize(std::min(marked_.size(), outer_marks));
    uncounted_marks_ = outer_uncounted_marks;
    tm_ = outer_tm;
    tlm_ = outer_tlm;
    line_origin_moved_ = true;
    return {};
  }

  TextDevice* device_ = nullptr;  // of the page being run
  const ExtractionLimits& limits_;
  StreamBudget budget_;
  std::map<QPDFObjGen, std::unique_ptr<PdfFont>> fonts_;
  // A font written into its resources rather than as an object of its own
  // has no number, and a form drawn over and over, or a page listed many
  // times, meets it again at every run: it is loaded once, and known again
  // by the object its handle holds, which the kept handle keeps alive.
  struct DirectFont {
    QPDFObjectHandle dictionary;
    std::unique_ptr<PdfFont> font;
  };
  std::map<const QPDFObject*, DirectFont> direct_fonts_;
  std::unique_ptr<PdfFont> fallback_font_;
  std::map<QPDFObjGen, std::string> form_contents_;
  std::vector<QPDFObjGen> active_forms_;
  // The content stream of the page read last, decoded.
  QPDFObjGen last_page_contents_;
  std::string last_page_content_;
  std::vector<Operand> array_items_;
  std::string pool_;
  GraphicsState gs_;
  std::vector<GraphicsState> saved_;
  std::size_t uncounted_saves_ = 0;
  struct MarkedContent {
    bool replaces = false;  // the sequence has /ActualText
    std::string text;       // until the sequence's first glyph takes it
  };
  std::vector<MarkedContent> marked_;
  std::size_t uncounted_marks_ = 0;
  Matrix tm_, tlm_;
  std::optional<std::pair<double, double>> last_line_origin_;  // page space
  double last_line_height_ = 0;  // the font's height there, on the page
  bool line_origin_moved_ = true;
  bool next_line_pending_ = false;  // a T* that no other placement replaced yet
  bool gap_pending_ = false;        // the pen moved along the line since the last glyph
  // The last glyph painted: its origin on the page, its advance along its
  // run's direction (that run's rendering x axis), and whether it was a
  // blank (or vertical, or none was painted yet on the page).
  double last_origin_x_ = 0, last_origin_y_ = 0, last_advance_ = 0;
  double last_direction_x_ = 1, last_direction_y_ = 0;
  bool last_blank_ = true;
  std::size_t operators_ = 0;
  std::size_t all_operators_ = 0;
  std::size_t glyphs_ = 0;
  std::size_t page_glyphs_ = 0;
  std::size_t glyph_text_bytes_ = 0;
  std::size_t replacement_text_bytes_ = 0;
};

// What each page inherits, worked out once for every object of the page tree
// above it: a page listed many times, or many pages below a long chain of
// nodes, then cost a lookup each rather than a walk up the chain every time.
class Inheritance {
 public:
  ListedPage of(const QPDFObjectHandle& page) {
    // The chain up from the page by /Parent, as far as the first object
    // already worked out; a chain that comes round to itself ends there.
    std::vector<QPDFObjectHandle> chain;
    std::set<QPDFObjGen> on_chain;
    ListedPage values;
    for (QPDFObjectHandle node = page; node.isDictionary(); node = node.getKey("/Parent")) {
      const QPDFObjGen id = node.getObjGen();
      if (id.isIndirect()) {
        if (auto known = resolved_.find(id); known != resolved_.end()) {
          values = known->second;
          break;
        }
        if (!on_chain.insert(id).second) break;
      }
      chain.push_back(node);
    }
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
      take(*node, "/Resources", values.resources);
      take(*node, "/MediaBox", values.media_box);
      take(*node, "/CropBox", values.crop_box);
      take(*node, "/Rotate", values.rotate);
      if (node->isIndirect()) resolved_.emplace(node->getObjGen(), values);
    }
    values.page = page;
    return values;
  }

 private:
  static void take(QPDFObjectHandle& node, const char* key, QPDFObjectHandle& value) {
    QPDFObjectHandle own = node.getKey(key);
    if (!own.isNull()) value = own;
  }

  std::map<QPDFObjGen, ListedPage> resolved_;
};

// The pages in the order the page tree lists them, walked from the catalog
// by our own hand: qpdf's list of all pages copies a page for every further
// place the tree lists it, so a page of a few thousand entries listed a few
// thousand times would cost gigabytes. Here a page listed again is the same
// page read again at that place, as a viewer shows it, and costs one more
// entry of the list; its reading counts against the document's caps at
// every place. The walk stops as soon as there are more than `max_pages`
// places, and refuses a node listed twice, which would make it go round for
// ever or blow it up; it is bounded by the objects the file holds.
Result<std::vector<ListedPage>, ExtractionFailure> list_pages(QPDF& pdf, std::size_t max_pages) {
  const auto too_many_pages = [&] {
    return ExtractionFailure{"the document has more than " + std::to_string(max_pages) + " pages"};
  };
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  // Some writers point the catalog at the first page instead of the tree's
  // root; the root is then found up its /Parent entries.
  std::set<QPDFObjGen> climbed;
  while (root.isDictionary() && !root.getKey("/Parent").isNull()) {
    if (root.isIndirect() && !climbed.insert(root.getObjGen()).second) break;
    root = root.getKey("/Parent");
  }
  Inheritance inheritance;
  std::vector<ListedPage> pages;
  // A catalog naming no tree of pages holds none.
  if (!root.isDictionary() || root.getKey("/Kids").isNull()) return pages;
  std::vector<QPDFObjectHandle> pending = {root};
  std::set<QPDFObjGen> seen;
  std::size_t nodes = 0;  // with kids
  while (!pending.empty()) {
    QPDFObjectHandle node = pending.back();
    pending.pop_back();
    // A kid that is no dictionary is no page, and is passed over.
    if (!node.isDictionary()) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isNull()) {
      if (pages.size() >= max_pages) return too_many_pages();
      pages.push_back(inheritance.of(node));
      continue;
    }
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
      return ExtractionFailure{"the page tree lists one of its nodes twice"};
    }
    // A chain of nodes with a kid each would otherwise be walked to any depth.
    if (++nodes > max_pages) {
      return ExtractionFailure{"the page tree has more than " + std::to_string(max_pages) + " nodes"};
    }
    if (!kids.isArray()) continue;
    // Every kid listed holds a page at least, so a tree listing more kids
    // than the cap allows pages is refused before any is read: reading each
    // of them first would cost a hostile file of small pages seconds.
    if (static_cast<std::size_t>(std::max(kids.getArrayNItems(), 0)) > max_pages - pages.size() - pending.size()) {
      return too_many_pages();
    }
    for (int i = kids.getArrayNItems() - 1; i >= 0; --i) pending.push_back(kids.getArrayItem(i));
  }
  return pages;
}

}  // namespace

Matrix PageFrame::to_view() const {
  // Shown turned a quarter clockwise, the box's lower-left corner stands at
  // the top left and its left edge runs along the top; and so on round.
  // The offsets are written as 0 - llx, so that a box at 0 gives +0.
  switch (quarter_turns) {
    case 1: return Matrix{0, 1, 1, 0, 0 - lly, 0 - llx};
    case 2: return Matrix{-1, 0, 0, 1, urx, 0 - lly};
    case 3: return Matrix{0, -1, -1, 0, ury, urx};
    default: return Matrix{1, 0, 0, -1, 0 - llx, ury};
  }
}

ExtractionLimits ExtractionLimits::for_file(std::size_t file_bytes) {
  ExtractionLimits limits;
  limits.max_pages = kPages.for_input(file_bytes);
  limits.max_operators = kOperators.for_input(file_bytes);
  limits.max_glyphs = kGlyphs.for_input(file_bytes);
  limits.max_decoded_bytes = kDecodedBytes.for_input(file_bytes);
  limits.max_glyph_text_bytes = kGlyphTextBytes.for_input(file_bytes);
  return limits;
}

struct PageWalk::State {
  explicit State(const ExtractionLimits& walk_limits) : limits(walk_limits), interpreter(limits) {}
  ExtractionLimits limits;  // before the interpreter, which holds on to it
  Interpreter interpreter;
  std::vector<ListedPage> pages;
};

PageWalk::PageWalk(std::unique_ptr<State> state) : state_(std::move(state)) {}
PageWalk::~PageWalk() = default;

Result<std::unique_ptr<PageWalk>, ExtractionFailure> PageWalk::start(QPDF& pdf, const ExtractionLimits& limits) {
  try {
    VENRA_TRY(std::vector<ListedPage> pages, list_pages(pdf, limits.max_pages));
    auto state = std::make_unique<State>(limits);
    state->pages = std::move(pages);
    return std::unique_ptr<PageWalk>(new PageWalk(std::move(state)));
  } catch (const std::exception& error) {
    return ExtractionFailure{std::string("page 1: ") + error.what()};
  }
}

std::size_t PageWalk::page_count() const { return state_->pages.size(); }

Result<void, ExtractionFailure> PageWalk::run_page(std::size_t index, TextDevice& device) {
  try {
    auto ran = state_->interpreter.run_page(state_->pages.at(index), device);
    if (!ran.ok()) return ExtractionFailure{"page " + std::to_string(index + 1) + ": " + ran.error().text};
  } catch (const std::exception& error) {
    return ExtractionFailure{"page " + std::to_string(index + 1) + ": " + error.what()};
  }
  return {};
}

Result<void, ExtractionFailure> extract_text(QPDF& pdf, TextDevice& device, const ExtractionLimits& limits) {
  VENRA_TRY(std::unique_ptr<PageWalk> walk, PageWalk::start(pdf, limits));
  for (std::size_t index = 0; index < walk->page_count(); ++index) {
    VENRA_CHECK(walk->run_page(index, device));
  }
  return {};
}

namespace {

constexpr std::size_t kTextBlockBytes = 16 * 1024;

}  // namespace

std::string_view GlyphTextStore::copy(std::string_view text) {
  if (text.empty()) return {};
  if (capacity_ - used_ < text.size()) {
    capacity_ = std::max(kTextBlockBytes, text.size());
    blocks_.push_back(std::make_unique<char[]>(capacity_));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::copy(text.begin(), text.end(), at);
  used_ += text.size();
  return std::string_view(at, text.size());
}

void PdfExtraction::release_page(std::size_t page) {
  if (page < pages.size()) std::vector<PositionedChar>().swap(pages[page]);
  if (page < line_starts.size()) std::vector<bool>().swap(line_starts[page]);
}

Result<void, DecodeError> PdfExtraction::count_text_lines(std::size_t count) {
  text_lines += count;
  if (text_lines > max_text_lines) {
    return DecodeError::unreadable("Extraction failed: the document has more than " + std::to_string(max_text_lines) +
                                   " lines of text");
  }
  return {};
}

void PositionedTextDevice::start_page(const PageFrame& frame) {
  // A document's pages mostly hold about as many glyphs as the page before:
  // the list starts with room for that many instead of growing to it.
  current_glyphs.clear();
  current_glyphs.reserve(previous_page_glyphs);
  current_line_starts.clear();
  current_run_starts.clear();
  current_texts = GlyphTextStore();
  pending_line_start = true;
  turned_glyphs.clear();
  this->frame = frame;
  frames.push_back(frame);
  view = frame.to_view();
  turned = frame.quarter_turns != 0;
}

namespace {

// The inverse of a view (PageFrame::to_view), which only turns, mirrors and
// moves: its determinant is 1 or -1.
Matrix inverse_of_view(const Matrix& m) {
  const double det = m.a * m.d - m.b * m.c;
  const Matrix turn{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  return {turn.a, turn.b, turn.c, turn.d, -(m.e * turn.a + m.f * turn.c), -(m.e * turn.b + m.f * turn.d)};
}

}  // namespace

// A page turned in a viewer and saved keeps its content as it was: its text
// runs down (or up) the view, and a person turns their head to read it. The
// page reads the way most of its glyphs run; a watermark or a margin note
// across that way stays what it is, not upright. Most means more than twice
// the upright glyphs: a page turned so holds next to no upright text, while
// a short last page beside a long note up its margin keeps reading as shown.
constexpr std::size_t kReadingDirectionShare = 2;

void PositionedTextDevice::read_along_its_text() {
  const std::size_t upright_glyphs = current_glyphs.size() - turned_glyphs.size();
  if (turned_glyphs.size() <= kReadingDirectionShare * upright_glyphs) return;
  std::size_t down = 0, up = 0;
  for (const TurnedGlyph& glyph : turned_glyphs) {
    const Matrix on_view = glyph.matrix * view;
    // Turned a quarter, give or take: the glyph's baseline runs mostly down
    // or up the view and its upright stroke mostly across it.
    if (!(2 * std::abs(on_view.a) <= std::abs(on_view.b) && 2 * std::abs(on_view.d) <= std::abs(on_view.c))) continue;
    ++(on_view.b > 0 ? down : up);
  }
  if (std::max(down, up) <= kReadingDirectionShare * upright_glyphs) return;
  PageFrame along = frame;
  // Text running down the view reads upright once the view turns a quarter
  // back; text running up, a quarter on.
  along.quarter_turns = (frame.quarter_turns + (down >= up ? 3 : 1)) % 4;
  const Matrix shown_to_along = inverse_of_view(view) * along.to_view();
  frames.back() = along;
  view = along.to_view();
  turned = along.quarter_turns != 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < current_glyphs.size(); ++i) {
    PositionedChar& glyph = current_glyphs[i];
    if (next < turned_glyphs.size() && turned_glyphs[next].index == i) {
      const TurnedGlyph& painted = turned_glyphs[next++];
      glyph = placed(painted.matrix, painted.width, painted.font_size, glyph.text);
      continue;
    }
    // Upright on the view as shown, the glyph now stands across the way the
    // page reads.
    const double x = glyph.x0, y = glyph.y0;
    glyph.x0 = glyph.x1 = x * shown_to_along.a + y * shown_to_along.c + shown_to_along.e;
    glyph.y0 = glyph.y1 = x * shown_to_along.b + y * shown_to_along.d + shown_to_along.f;
    glyph.upright = false;
  }
}

namespace {

// A glyph painted again over itself (a writer's way to fake a bold face: the
// same text drawn twice a fraction of a unit apart) counts once: the later
// copy goes. Over itself means the same text, upright alike, a height within
// a tenth, and an origin moved by no more than 0.6 units (a twentieth of the
// height for large type) across or along the baseline and by less than half
// the glyph's advance along it, so that two narrow letters set side by side
// ("ll", "''") stay two, and so do two texts that a cell let run into each
// other a unit or more apart.
constexpr double kRepaintReach = 0.6;
constexpr double kRepaintShare = 0.05;
constexpr double kRepaintHeightShare = 0.1;
// Glyphs are compared within bands this high, and with the band below: a
// repaint further off than this is no longer over itself at any size.
constexpr double kRepaintBand = 2.0;
// How many neighbours along a band a glyph is compared with: a page of glyphs
// heaped on one spot costs no more than this each.
constexpr std::size_t kRepaintNeighbours = 16;

bool repaints(const PositionedChar& first, const PositionedChar& later) {
  const double height = std::abs(first.y1 - first.y0);
  const double reach = std::min(std::max(kRepaintReach, kRepaintShare * height), kRepaintBand);
  return later.text == first.text && later.upright == first.upright &&
         std::abs(std::abs(later.y1 - later.y0) - height) <= kRepaintHeightShare * height &&
         std::abs(later.y0 - first.y0) <= reach &&
         std::abs(later.x0 - first.x0) <= std::min(reach, 0.5 * std::abs(first.x1 - first.x0));
}

// The indices of the glyphs that count, by band down the page and then
// along it, painting order breaking ties.
template <class Counts, class BandOf>
std::vector<std::uint32_t> glyphs_by_band(const std::vector<PositionedChar>& glyphs, Counts counts, BandOf band_of) {
  // Each glyph's band and x are taken once, beside its index, rather than
  // worked out again at every comparison.
  struct Place {
    std::int64_t band;
    double x0;
    std::uint32_t index;
  };
  auto before = [](const Place& a, const Place& b) {
    if (a.band != b.band) return a.band < b.band;
    return a.x0 != b.x0 ? a.x0 < b.x0 : a.index < b.index;
  };
  std::vector<Place> places;
  places.reserve(glyphs.size());
  // Most pages are painted line by line down the page, with a few lines
  // (a heading's date beside its title) painted out of turn: such a page
  // is a few runs in order already, merged in a pass each, where a page
  // painted in any other way is sorted.
  constexpr std::size_t kFewRuns = 8;
  std::vector<std::size_t> run_starts;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!counts(glyphs[i])) continue;
    const Place place{band_of(glyphs[i]), glyphs[i].x0, static_cast<std::uint32_t>(i)};
    if (places.empty() || (run_starts.size() <= kFewRuns && before(place, places.back()))) {
      run_starts.push_back(places.size());
    }
    places.push_back(place);
  }
  if (run_starts.size() > kFewRuns) {
    std::sort(places.begin(), places.end(), before);
  } else {
    for (std::size_t run = 1; run < run_starts.size(); ++run) {
      const std::size_t end = run + 1 < run_starts.size() ? run_starts[run + 1] : places.size();
      std::inplace_merge(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(run_starts[run]),
                         places.begin() + static_cast<std::ptrdiff_t>(end), before);
    }
  }
  std::vector<std::uint32_t> order;
  order.reserve(places.size());
  for (const Place& place : places) order.push_back(place.index);
  return order;
}

// Drops the glyphs marked in `dropped`; a line start one carried passes to
// the next glyph kept.
void drop_glyphs(std::vector<PositionedChar>& glyphs, std::vector<std::size_t>& line_starts,
                 const std::vector<bool>& dropped) {
  std::vector<bool> starts(glyphs.size() + 1);
  for (std::size_t index : line_starts) starts[index] = true;
  std::size_t kept = 0;
  bool carried_start = false;
  line_starts.clear();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    carried_start = carried_start || starts[i];
    if (dropped[i]) continue;
    if (carried_start) line_starts.push_back(kept);
    carried_start = false;
    glyphs[kept++] = glyphs[i];
  }
  glyphs.resize(kept);
}

// Drops every glyph that repaints one painted before it; a line start it
// carried passes to the next glyph kept.
void drop_repaints(std::vector<PositionedChar>& glyphs, std::vector<std::size_t>& line_starts) {
  constexpr double kFarthest = 1e15;  // a glyph placed past this shows nothing twice
  if (glyphs.size() > std::numeric_limits<std::uint32_t>::max()) return;
  std::vector<bool> dropped;
  auto drop_if_repaint = [&](std::size_t first, std::size_t later) {
    if (first > later) std::swap(first, later);
    if (repaints(glyphs[first], glyphs[later])) {
      if (dropped.empty()) dropped.resize(glyphs.size());
      dropped[later] = true;
    }
  };
  // A glyph with no text (one a replacement text stands for) or no place on
  // the page shows nothing twice.
  auto counts = [](const PositionedChar& glyph) {
    return !glyph.text.empty() && std::abs(glyph.x0) < kFarthest && std::abs(glyph.y0) < kFarthest;
  };
  // Bands are counted by truncation, which is monotone as a floor is and
  // costs no call; the band round 0 is twice as high, which only widens it.
  auto band_of = [](const PositionedChar& glyph) { return static_cast<std::int64_t>(glyph.y0 * (1 / kRepaintBand)); };

  // The glyphs that count, by band and then along it (indices into glyphs).
  // Each meets the few after it along its band and, when the next band is
  // the one below, that band's glyphs within reach.
  auto sweep = [&](const std::vector<std::uint32_t>& order) {
    const std::size_t count = order.size();
    auto meet = [&](std::size_t k, std::size_t from, std::size_t end) {
      const double reach = glyphs[order[k]].x0 + kRepaintBand;
      for (std::size_t j = from; j < end && j < from + kRepaintNeighbours && glyphs[order[j]].x0 <= reach; ++j) {
        drop_if_repaint(order[k], order[j]);
      }
    };
    for (std::size_t start = 0, end = 0; start < count; start = end) {
      const std::int64_t band = band_of(glyphs[order[start]]);
      end = start + 1;
      while (end < count && band_of(glyphs[order[end]]) == band) ++end;
      for (std::size_t k = start; k < end; ++k) meet(k, k + 1, end);
      if (end == count || band_of(glyphs[order[end]]) != band + 1) continue;
      std::size_t below_end = end + 1;
      while (below_end < count && band_of(glyphs[order[below_end]]) == band + 1) ++below_end;
      for (std::size_t k = start, from = end; k < end; ++k) {
        while (from < below_end && glyphs[order[from]].x0 < glyphs[order[k]].x0 - kRepaintBand) ++from;
        meet(k, from, below_end);
      }
    }
  };

  // Most pages are painted band by band, left to right: then a glyph meets
  // the glyphs just before it in painting order and, when the band above is
  // the one before, that band's glyphs within reach, all in one pass with
  // no list made. A page painted otherwise is ordered first. A glyph whose
  // x is no number is compared with its neighbours and repaints none.
  bool in_order = true;
  bool started = false, above = false;
  std::int64_t band = 0;
  double last_x = 0;
  std::size_t run_start = 0, above_end = 0, from = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const PositionedChar& glyph = glyphs[i];
    if (glyph.text.empty() || !(std::abs(glyph.y0) < kFarthest)) continue;
    const std::int64_t glyph_band = band_of(glyph);
    if (glyph_band != band || !started) {
      if (started && glyph_band < band) {
        in_order = false;
        break;
      }
      above = started && glyph_band == band + 1;
      above_end = i, from = run_start;
      band = glyph_band, run_start = i, started = true;
    } else if (glyph.x0 < last_x) {
      in_order = false;
      break;
    }
    last_x = glyph.x0;
    for (std::size_t j = i, steps = 0; j > run_start && steps < kRepaintNeighbours; ++steps) {
      --j;
      if (glyphs[j].text.empty()) continue;
      if (glyph.x0 - glyphs[j].x0 > kRepaintBand) break;
      drop_if_repaint(j, i);
    }
    if (!above) continue;
    while (from < above_end && !(glyphs[from].x0 >= glyph.x0 - kRepaintBand)) ++from;
    for (std::size_t j = from; j < above_end && j < from + kRepaintNeighbours && glyphs[j].x0 <= glyph.x0 + kRepaintBand;
         ++j) {
      if (counts(glyphs[j])) drop_if_repaint(j, i);
    }
  }
  if (!in_order) {
    dropped.clear();
    sweep(glyphs_by_band(glyphs, counts, band_of));
  }
  if (!dropped.empty()) drop_glyphs(glyphs, line_starts, dropped);
}

// Whether a glyph of the page may stand over another: a run that starts
// back along its band or up the page, on the band next to the glyph before
// it, or within reach of that glyph along its band. A page painted line by
// line, left to right (most pages), has none, and is never searched; the
// glyphs of one run move on by their advances and never stand over each other.
bool may_hold_repaints(const std::vector<PositionedChar>& glyphs, const std::vector<std::size_t>& run_starts) {
  if (glyphs.empty()) return false;
  if (run_starts.empty()) return true;
  for (std::size_t start : run_starts) {
    if (start == 0 || start >= glyphs.size()) continue;
    const PositionedChar& glyph = glyphs[start];
    const PositionedChar& before = glyphs[start - 1];
    const double down = glyph.y0 - before.y0;
    if (down > 2 * kRepaintBand) continue;
    if (std::abs(down) <= kRepaintBand && glyph.x0 - before.x0 > kRepaintBand) continue;
    return true;
  }
  return false;
}


// Text that a page draws over the text it painted before (a reader's note
// flattened into the page, a stamp's words) is another text, not letters of
// the one beneath: grouped into a line with it, its letters would fall one
// by one between the statement's own ("BsaYla TryR?ANSFER-"). Such a text
// goes, and the text beneath reads as it was printed. A text here is a line
// of the document's own flow (a line start to the next): writers split a
// line into runs at will, a run a glyph or a cluster, but a note drawn
// over a page is placed on its own. It lies over other text when most of
// its letters each cover more than half of a glyph of another line painted
// before it, on a baseline that a line would join, at a size within twice
// of it. Covering a blank is no covering: a writer may draw a sign from
// another font over the blank it left for it. A line that shows a digit
// stays, so that no figure is lost however it was drawn; a glyph painted
// again over its own letter is a repaint, not another text; and cells
// whose texts run into each other cover one another at their ends, not
// over most of a line.
constexpr double kOverlayBaselineReach = 2.0;  // the lines' tolerance
constexpr double kOverlaySizeRatio = 2.0;
constexpr double kOverlayCoverShare = 0.5;
// How many glyphs before it, along the two bands, a glyph is compared with.
constexpr std::size_t kOverlayNeighbours = 16;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool shows_nothing(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void drop_text_over_text(std::vector<PositionedChar>& glyphs, std::vector<std::size_t>& line_starts) {
  constexpr double kFarthest = 1e15;
  if (line_starts.empty() || glyphs.size() > std::numeric_limits<std::uint32_t>::max()) return;
  // Each glyph's flow line: the number of lines begun at or before it.
  std::vector<std::uint32_t> run_of(glyphs.size());
  {
    std::uint32_t run = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      while (next < line_starts.size() && line_starts[next] <= i) ++run, ++next;
      run_of[i] = run;
    }
  }
  auto counts = [](const PositionedChar& glyph) {
    return glyph.upright && !glyph.text.empty() && glyph.x1 > glyph.x0 && glyph.y1 > glyph.y0 &&
           std::abs(glyph.x0) < kFarthest && std::abs(glyph.y0) < kFarthest;
  };
  auto band_of = [](const PositionedChar& glyph) {
    return static_cast<std::int64_t>(std::floor(glyph.y0 * (1 / kOverlayBaselineReach)));
  };
  const std::vector<std::uint32_t> order = glyphs_by_band(glyphs, counts, band_of);
  std::vector<bool> over_other(glyphs.size());
  bool any = false;
  auto meet = [&](std::uint32_t a, std::uint32_t b) {
    if (run_of[a] == run_of[b]) return;
    if (a > b) std::swap(a, b);  // b is painted later
    const PositionedChar& under = glyphs[a];
    const PositionedChar& over = glyphs[b];
    if (over.text == under.text || shows_nothing(under.text) ||
        !(std::abs(over.y0 - under.y0) <= kOverlayBaselineReach)) {
      return;
    }
    const double height_under = under.y1 - under.y0, height_over = over.y1 - over.y0;
    if (!(std::max(height_under, height_over) <= kOverlaySizeRatio * std::min(height_under, height_over))) return;
    const double cover = std::min(under.x1, over.x1) - std::max(under.x0, over.x0);
    if (!(cover > kOverlayCoverShare * std::min(under.x1 - under.x0, over.x1 - over.x0))) return;
    over_other[b] = true;
    any = true;
  };
  // A band's glyphs and the next band's, merged along x: a glyph meets the
  // few before it that still reach past its left edge.
  std::vector<std::uint32_t> merged;
  for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
    const std::int64_t band = band_of(glyphs[order[start]]);
    end = start + 1;
    while (end < order.size() && band_of(glyphs[order[end]]) == band) ++end;
    std::size_t below_end = end;
    while (below_end < order.size() && band_of(glyphs[order[below_end]]) == band + 1) ++below_end;
    merged.clear();
    std::merge(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(end),
               order.begin() + static_cast<std::ptrdiff_t>(end), order.begin() + static_cast<std::ptrdiff_t>(below_end),
               std::back_inserter(merged),
               [&](std::uint32_t a, std::uint32_t b) { return glyphs[a].x0 < glyphs[b].x0; });
    for (std::size_t k = 1; k < merged.size(); ++k) {
      for (std::size_t j = k, steps = 0; j > 0 && steps < kOverlayNeighbours; ++steps) {
        --j;
        if (glyphs[merged[j]].x1 > glyphs[merged[k]].x0) meet(merged[j], merged[k]);
      }
    }
  }
  if (!any) return;
  // Per line: its letters, those over other text, and whether it shows a digit.
  struct RunCount {
    std::uint32_t letters = 0, over = 0;
    bool digit = false;
  };
  std::vector<RunCount> runs(line_starts.size() + 1);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    RunCount& run = runs[run_of[i]];
    const std::string_view text = glyphs[i].text;
    run.digit = run.digit || std::any_of(text.begin(), text.end(), is_ascii_digit);
    if (shows_nothing(text)) continue;
    ++run.letters;
    if (over_other[i]) ++run.over;
  }
  std::vector<bool> dropped(glyphs.size());
  bool drops = false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const RunCount& run = runs[run_of[i]];
    if (run.digit || !(2 * run.over > run.letters)) continue;
    dropped[i] = true;
    drops = true;
  }
  if (drops) drop_glyphs(glyphs, line_starts, dropped);
}
}  // namespace

void PositionedTextDevice::finish_page() {
  read_along_its_text();
  turned_glyphs.clear();
  if (may_hold_repaints(current_glyphs, current_run_starts)) {
    drop_text_over_text(current_glyphs, current_line_starts);
    drop_repaints(current_glyphs, current_line_starts);
  }
  current_run_starts.clear();
  previous_page_glyphs = current_glyphs.size();
  std::vector<bool> flags(current_glyphs.size());
  for (std::size_t index : current_line_starts) flags[index] = true;
  // The page's lists move out whole; a page of millions of glyphs is never
  // held twice. Room left over beyond an eighth of the page is given back.
  pages.push_back(std::move(current_glyphs));
  if (pages.back().capacity() - pages.back().size() > pages.back().size() / 8) pages.back().shrink_to_fit();
  line_starts.push_back(std::move(flags));
  texts.push_back(std::move(current_texts));
  current_glyphs.clear();
  current_line_starts.clear();
  current_texts = GlyphTextStore();
}

}  // namespace venra
