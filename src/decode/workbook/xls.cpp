// The xls reader: a compound file holding a "Workbook" (BIFF8) or "Book"
// (BIFF5) stream of records.
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "decode/workbook/readers.hpp"

namespace venra {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
double f64(const unsigned char* p) {
  double v;
  std::memcpy(&v, p, sizeof v);  // little-endian hosts only, as the build targets
  return v;
}

KindError not_xls(std::string text) { return KindError::not_mine("xls: " + std::move(text)); }

// The compound file: sectors chained through the FAT (and the mini FAT for
// small streams). Every chain is followed with a visited mark per sector, so a
// crafted loop or a chain shared by two streams is refused, and no stream can
// be longer than the file.
class CompoundFile {
 public:
  static KindResult<CompoundFile> open(std::string_view bytes);
  // A stream's bytes: a view into the file when its sectors lie in one run,
  // as most writers place them, otherwise a copy gathered along the chain.
  struct Stream {
    std::string copy;
    std::string_view in_file;
    bool copied = false;
    std::string_view bytes() const { return copied ? std::string_view(copy) : in_file; }
  };
  // The named stream of the root storage (compared without case), or none.
  KindResult<std::optional<Stream>> stream(std::u16string_view name) const;
  std::vector<std::u16string> names() const {
    std::vector<std::u16string> out;
    for (const Entry& entry : entries_) out.push_back(entry.name);
    return out;
  }

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type;
    std::uint32_t start;
    std::uint64_t size;
  };
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t sector_size_ = 512;
  std::size_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::string mini_stream_;
  std::vector<Entry> entries_;

  std::size_t sector_count() const { return size_ <= sector_size_ ? 0 : (size_ - sector_size_ + sector_size_ - 1) / sector_size_; }
  KindResult<std::vector<std::uint32_t>> chain(std::uint32_t start, const std::vector<std::uint32_t>& table) const;
  KindResult<std::string> read_chain(std::uint32_t start, std::uint64_t size) const;
};

KindResult<std::vector<std::uint32_t>> CompoundFile::chain(std::uint32_t start,
                                                           const std::vector<std::uint32_t>& table) const {
  std::vector<std::uint32_t> sectors;
  std::vector<bool> visited(table.size());
  for (std::uint32_t s = start; s != kEndOfChain;) {
    if (s >= table.size()) {
      if (s == kFreeSector && !sectors.empty()) break;  // some writers end a chain with a free mark
      return not_xls("sector chain leaves the allocation table");
    }
    if (visited[s]) return not_xls("sector chain loops");
    visited[s] = true;
    sectors.push_back(s);
    s = table[s];
  }
  return sectors;
}

KindResult<std::string> CompoundFile::read_chain(std::uint32_t start, std::uint64_t size) const {
  VENRA_TRY(auto sectors, chain(start, fat_));
  std::string out;
  out.reserve(std::min<std::uint64_t>(size, sectors.size() * sector_size_));
  for (std::uint32_t s : sectors) {
    if (out.size() >= size) break;
    const std::size_t offset = (std::size_t{s} + 1) * sector_size_;
    if (offset >= size_) return not_xls("sector beyond the end of the file");
    // A last sector cut short by the writer is read as far as it goes.
    const std::size_t n = std::min<std::size_t>({sector_size_, size_ - offset, static_cast<std::size_t>(size - out.size())});
    out.append(reinterpret_cast<const char*>(data_ + offset), n);
  }
  if (out.size() > size) out.resize(static_cast<std::size_t>(size));
  return out;
}

KindResult<CompoundFile> CompoundFile::open(std::string_view bytes) {
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) return not_xls("not a compound file");
  CompoundFile file;
  file.data_ = reinterpret_cast<const unsigned char*>(bytes.data());
  file.size_ = bytes.size();
  const unsigned char* h = file.data_;
  const std::uint16_t sector_shift = u16(h + 0x1E);
  const std::uint16_t mini_shift = u16(h + 0x20);
  if (sector_shift != 9 && sector_shift != 12) return not_xls("bad sector size");
  if (mini_shift != 6) return not_xls("bad mini sector size");
  file.sector_size_ = std::size_t{1} << sector_shift;
  file.mini_sector_size_ = std::size_t{1} << mini_shift;
  file.mini_cutoff_ = u32(h + 0x38);
  const std::uint32_t fat_sectors = u32(h + 0x2C);
  const std::uint32_t directory_start = u32(h + 0x30);
  const std::uint32_t mini_fat_start = u32(h + 0x3C);
  const std::uint32_t difat_start = u32(h + 0x44);
  const std::uint32_t difat_sectors = u32(h + 0x48);
  const std::size_t total_sectors = file.sector_count();
  if (fat_sectors > total_sectors || difat_sectors > total_sectors) return not_xls("allocation table larger than the file");

  // The sector numbers of the FAT: 109 in the header, the rest in a chain of
  // DIFAT sectors whose last entry points to the next.
  std::vector<std::uint32_t> fat_list;
  for (int i = 0; i < 109 && fat_list.size() < fat_sectors; ++i) fat_list.push_back(u32(h + 0x4C + 4 * i));
  std::vector<bool> difat_seen(total_sectors);
  const std::size_t per_difat = file.sector_size_ / 4 - 1;
  for (std::uint32_t s = difat_start; fat_list.size() < fat_sectors && s != kEndOfChain && s != kFreeSector;) {
    if (s >= total_sectors || difat_seen[s]) return not_xls("bad DIFAT chain");
    difat_seen[s] = true;
    const unsigned char* p = file.data_ + (std::size_t{s} + 1) * file.sector_size_;
    if ((std::size_t{s} + 2) * file.sector_size_ > file.size_) return not_xls("DIFAT sector cut short");
    for (std::size_t i = 0; i < per_difat && fat_list.size() < fat_sectors; ++i) fat_list.push_back(u32(p + 4 * i));
    s = u32(p + 4 * per_difat);
  }
  file.fat_.reserve(fat_list.size() * file.sector_size_ / 4);
  for (std::uint32_t s : fat_list) {
    if (s >= total_sectors) return not_xls("FAT sector beyond the end of the file");
    const std::size_t offset = (std::size_t{s} + 1) * file.sector_size_;
    const std::size_t n = std::min(file.sector_size_, file.size_ - offset) / 4;
    for (std::size_t i = 0; i < n; ++i) file.fat_.push_back(u32(file.data_ + offset + 4 * i));
  }

  // The directory: 128-byte entries; only the names, kinds, starts and sizes
  // matter here, since the workbook stream sits in the root storage.
  VENRA_TRY(auto directory, file.read_chain(directory_start, std::uint64_t{total_sectors} * file.sector_size_));
  for (std::size_t off = 0; off + 128 <= directory.size(); off += 128) {
    const auto* e = reinterpret_cast<const unsigned char*>(directory.data() + off);
    const std::uint16_t name_bytes = std::min<std::uint16_t>(u16(e + 64), 64);
    Entry entry;
    for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
      const char16_t c = u16(e + i);
      if (c == 0) break;
      entry.name.push_back(c);
    }
    entry.type = e[66];
    entry.start = u32(e + 116);
    entry.size = u32(e + 120);
    if (sector_shift == 12) entry.size |= std::uint64_t{u32(e + 124)} << 32;
    file.entries_.push_back(std::move(entry));
  }
  if (file.entries_.empty() || file.entries_[0].type != 5) return not_xls("no root entry");

  const Entry& root = file.entries_[0];
  if (root.start != kEndOfChain && root.size > 0) {
    VENRA_TRY(file.mini_stream_, file.read_chain(root.start, root.size));
    VENRA_TRY(auto mini_fat_bytes, file.read_chain(mini_fat_start, std::uint64_t{total_sectors} * file.sector_size_));
    if (mini_fat_start == kEndOfChain) mini_fat_bytes.clear();
    for (std::size_t i = 0; i + 4 <= mini_fat_bytes.size(); i += 4) {
      file.mini_fat_.push_back(u32(reinterpret_cast<const unsigned char*>(mini_fat_bytes.data()) + i));
    }
  }
  return file;
}

KindResult<std::optional<CompoundFile::Stream>> CompoundFile::stream(std::u16string_view name) const {
  auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
  for (const Entry& entry : entries_) {
    if (entry.type != 2 || entry.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) same = same && fold(entry.name[i]) == fold(name[i]);
    if (!same) continue;
    if (entry.size >= mini_cutoff_) {
      VENRA_TRY(auto sectors, chain(entry.start, fat_));
      const std::size_t first = (std::size_t{sectors.empty() ? 0 : sectors.front()} + 1) * sector_size_;
      bool one_run = !sectors.empty() && entry.size <= std::uint64_t{sectors.size()} * sector_size_ &&
                     first + entry.size <= size_;
      for (std::size_t i = 1; one_run && i < sectors.size(); ++i) one_run = sectors[i] == sectors[i - 1] + 1;
      if (one_run) {
        return std::optional<Stream>{Stream{{}, std::string_view(reinterpret_cast<const char*>(data_) + first,
                                                                 static_cast<std::size_t>(entry.size)), false}};
      }
      VENRA_TRY(auto data, read_chain(entry.start, entry.size));
      return std::optional<Stream>{Stream{std::move(data), {}, true}};
    }
    // Small streams belong in the mini stream, but some writers keep them in
    // ordinary sectors; those files have no mini stream to read from.
    if (mini_stream_.empty()) {
      VENRA_TRY(auto data, read_chain(entry.start, entry.size));
      return std::optional<Stream>{Stream{std::move(data), {}, true}};
    }
    VENRA_TRY(auto sectors, chain(entry.start, mini_fat_));
    std::string out;
    for (std::uint32_t s : sectors) {
      if (out.size() >= entry.size) break;
      const std::size_t offset = std::size_t{s} * mini_sector_size_;
      if (offset >= mini_stream_.size()) return not_xls("mini sector beyond the mini stream");
      const std::size_t n = std::min<std::size_t>(
          {mini_sector_size_, mini_stream_.size() - offset, static_cast<std::size_t>(entry.size - out.size())});
      out.append(mini_stream_, offset, n);
    }
    return std::optional<Stream>{Stream{std::move(out), {}, true}};
  }
  return std::optional<Stream>{};
}

// ---- BIFF records ----

constexpr std::uint16_t kFormula = 0x0006, kEof = 0x000A, kFilepass = 0x002F, kDatemode = 0x0022,
                        kContinue = 0x003C, kCodepage = 0x0042, kBoundsheet = 0x0085, kMulrk = 0x00BD,
                        kRstring = 0x00D6, kXf = 0x00E0, kSst = 0x00FC, kLabelsst = 0x00FD, kNumber = 0x0203,
                        kLabel = 0x0204, kBoolerr = 0x0205, kString = 0x0207, kRk = 0x027E, kFormat = 0x041E,
                        kBof = 0x0809, kMergedCells = 0x00E5;

struct Record {
  std::uint16_t type;
  const unsigned char* data;
  std::size_t size;
};

class RecordReader {
 public:
  RecordReader(std::string_view stream, std::size_t offset) : stream_(stream), pos_(offset) {}
  bool next(Record& record) {
    if (pos_ + 4 > stream_.size()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(stream_.data() + pos_);
    const std::size_t size = u16(p + 2);
    if (pos_ + 4 + size > stream_.size()) return false;
    record = {u16(p), p + 4, size};
    pos_ += 4 + size;
    return true;
  }
  // The record that follows, without consuming it.
  bool peek(Record& record) const {
    RecordReader copy = *this;
    return copy.next(record);
  }

 private:
  std::string_view stream_;
  std::size_t pos_;
};

// Reads across a record and the CONTINUE records that extend it. A string's
// characters may break at a CONTINUE, which then starts with a fresh flags
// byte saying whether the rest is one or two bytes per character.
class SegmentReader {
 public:
  explicit SegmentReader(std::vector<std::string_view> segments) : segments_(std::move(segments)) {}

  bool read(unsigned char* out, std::size_t n) {
    if (n == 0) return true;  // an empty record's data may be null
    // Most reads are a string's few head bytes, inside the current record.
    if (n <= segments_[seg_].size() - pos_) {
      std::memcpy(out, segments_[seg_].data() + pos_, n);
      pos_ += n;
      return true;
    }
    while (n > 0) {
      if (!advance_if_spent()) return false;
      const std::size_t take = std::min(n, segments_[seg_].size() - pos_);
      std::memcpy(out, segments_[seg_].data() + pos_, take);
      out += take;
      n -= take;
      pos_ += take;
    }
    return true;
  }
  bool at_end() {
    while (pos_ >= segments_[seg_].size()) {
      if (seg_ + 1 >= segments_.size()) return true;
      ++seg_;
      pos_ = 0;
    }
    return false;
  }
  bool skip(std::uint64_t n) {
    while (n > 0) {
      if (!advance_if_spent()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, segments_[seg_].size() - pos_));
      n -= take;
      pos_ += take;
    }
    return true;
  }
  // BIFF8 unicode string: cch already read; flags as given.
  bool chars(std::size_t count, std::uint8_t flags, std::string& out) {
    bool wide = flags & 1;
    const auto* here = reinterpret_cast<const unsigned char*>(segments_[seg_].data() + pos_);
    if (count > 0 && pos_ + count * (wide ? 2 : 1) <= segments_[seg_].size()) {
      if (wide) {
        append_utf16le(out, here, count);
      } else {
        append_latin1(out, here, count);
      }
      pos_ += count * (wide ? 2 : 1);
      return true;
    }
    // A string cut by a CONTINUE record is gathered as UTF-16 and decoded
    // whole: writers cut between the two halves of a surrogate pair too.
    std::string units;
    units.reserve(count * 2);
    while (count > 0) {
      if (pos_ >= segments_[seg_].size()) {
        if (seg_ + 1 >= segments_.size()) return false;
        ++seg_;
        pos_ = 0;
        if (segments_[seg_].empty()) return false;
        wide = static_cast<unsigned char>(segments_[seg_][0]) & 1;
        pos_ = 1;
      }
      const std::size_t unit = wide ? 2 : 1;
      const std::size_t take = std::min(count, (segments_[seg_].size() - pos_) / unit);
      if (take == 0) return false;  // half a character before a break
      const char* p = segments_[seg_].data() + pos_;
      if (wide) {
        units.append(p, take * 2);
      } else {
        for (std::size_t i = 0; i < take; ++i) {
          units.push_back(p[i]);
          units.push_back('\0');
        }
      }
      pos_ += take * unit;
      count -= take;
    }
    append_utf16le(out, reinterpret_cast<const unsigned char*>(units.data()), units.size() / 2);
    return true;
  }

  // The head of a BIFF8 string: its character count and flags, and the
  // bytes of rich-text runs and phonetic data that follow its characters.
  struct StringHead {
    std::size_t count = 0;
    std::uint8_t flags = 0;
    std::uint64_t trailing = 0;
  };
  bool string_head(bool short_count, StringHead& head) {
    unsigned char buf[4] = {0, 0, 0, 0};
    if (!read(buf, short_count ? 1 : 2)) return false;
    head.count = short_count ? buf[0] : u16(buf);
    if (!read(&head.flags, 1)) return false;
    head.trailing = 0;
    if (head.flags & 0x08) {
      if (!read(buf, 2)) return false;
      head.trailing += std::uint64_t{u16(buf)} * 4;
    }
    if (head.flags & 0x04) {
      if (!read(buf, 4)) return false;
      head.trailing += u32(buf);
    }
    return true;
  }

  // The next string of the shared-string table. One whose characters lie
  // whole in the current record and are plain ASCII, as a statement's texts
  // nearly all are, is viewed where it stands; any other is decoded into
  // `scratch`.
  bool table_string(std::string& scratch, std::string_view& text) {
    StringHead head;
    if (!string_head(false, head)) return false;
    const std::string_view segment = segments_[seg_];
    const auto* here = reinterpret_cast<const unsigned char*>(segment.data() + pos_);
    if (!(head.flags & 1) && head.count <= segment.size() - pos_ && ascii_length(here, head.count) == head.count) {
      text = segment.substr(pos_, head.count);
      pos_ += head.count;
    } else {
      scratch.clear();
      if (!chars(head.count, head.flags, scratch)) return false;
      text = scratch;
    }
    return skip(head.trailing);
  }

  // One complete BIFF8 string with a 16-bit (or 8-bit) character count.
  bool unicode_string(bool short_count, std::string& out) {
    StringHead head;
    return string_head(short_count, head) && chars(head.count, head.flags, out) && skip(head.trailing);
  }

 private:
  bool advance_if_spent() {
    while (pos_ >= segments_[seg_].size()) {
      if (seg_ + 1 >= segments_.size()) return false;
      ++seg_;
      pos_ = 0;
    }
    return true;
  }
  std::vector<std::string_view> segments_;
  std::size_t seg_ = 0;
  std::size_t pos_ = 0;
};

// Byte strings of BIFF5, decoded by the workbook's CODEPAGE.
class CodePage {
 public:
  CodePage() = default;
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage() {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
  }
  void set(std::uint16_t page) {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
    converter_ = reinterpret_cast<iconv_t>(-1);
    page_ = page;
    // 1200 is UTF-16 (BIFF8 strings carry their own width); 367 ASCII,
    // 1252 and the Latin pages decode below without a converter.
    if (page == 1200 || page == 367 || page == 1252 || page == 0x8000 || page == 0x8001) return;
    const std::string name = page == 10000 ? "MACINTOSH" : "CP" + std::to_string(page);
    converter_ = iconv_open("UTF-8", name.c_str());
  }
  void append(std::string& out, const unsigned char* data, std::size_t count) const {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) {
      iconv(converter_, nullptr, nullptr, nullptr, nullptr);
      std::string buffer(count * 4 + 4, '\0');
      char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
      std::size_t in_left = count;
      char* outp = buffer.data();
      std::size_t out_left = buffer.size();
      while (in_left > 0) {
        if (iconv(converter_, &in, &in_left, &outp, &out_left) != static_cast<std::size_t>(-1)) break;
        if (out_left < 3) break;
        // An undecodable byte becomes U+FFFD and decoding goes on.
        std::memcpy(outp, "\xEF\xBF\xBD", 3);
        outp += 3;
        out_left -= 3;
        ++in;
        --in_left;
      }
      out.append(buffer.data(), static_cast<std::size_t>(outp - buffer.data()));
      return;
    }
    append_windows_1252(out, data, count);
  }

 private:
  static void append_windows_1252(std::string& out, const unsigned char* data, std::size_t count) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char c = data[i];
      if (c >= 0x80 && c < 0xA0) {
        const char16_t u = kHigh[c - 0x80];
        const unsigned char le[2] = {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)};
        append_utf16le(out, le, 1);
      } else {
        append_latin1(out, &c, 1);
      }
    }
  }
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  std::uint16_t page_ = 1252;
};

struct SheetEntry {
  std::string name;
  std::uint32_t offset;
  bool hidden;
};

class BiffWorkbook {
 public:
  explicit BiffWorkbook(std::string_view stream) : stream_(stream) {}
  KindResult<Workbook> read();

 private:
  std::string_view stream_;
  bool biff8_ = true;
  DateSystem system_ = DateSystem::from_1900;
  CodePage codepage_;
  // The shared strings, kept in the store every sheet's cells view, as the
  // cells that LABELSST records place.
  std::shared_ptr<CellTexts> texts_ = std::make_shared<CellTexts>();
  std::vector<Cell> sst_;
  std::vector<NumberFormat> xf_number_formats_;
  std::vector<std::uint16_t> xf_formats_;
  std::unordered_map<std::uint16_t, NumberFormat> formats_;
  std::vector<SheetEntry> sheets_;

  KindResult<void> read_globals();
  void read_sst(const Record& first, RecordReader& reader);
  std::string byte_string(const unsigned char* p, std::size_t n) const {
    std::string out;
    codepage_.append(out, p, n);
    return out;
  }
  // The text of a LABEL, RSTRING or STRING record body starting at `p`.
  bool label_text(const unsigned char* p, std::size_t n, std::string& out) const;
  // The same from `offset` into a cell record, carried on through the CONTINUE
  // records after it: a text longer than one record (over 8224 bytes, or
  // 2080 in the blocks old writers cut BIFF5 into) continues there.
  bool continued_text(const Record& record, std::size_t offset, RecordReader& reader, std::string& out) const;
  const NumberFormat& xf_format(std::uint16_t xf) const {
    static const NumberFormat kGeneral;
    return xf < xf_number_formats_.size() ? xf_number_formats_[xf] : kGeneral;
  }
  KindResult<Sheet> read_sheet(const SheetEntry& entry, WorkbookTotals& totals);
};

bool BiffWorkbook::label_text(const unsigned char* p, std::size_t n, std::string& out) const {
  if (n < 2) return false;
  const std::size_t count = u16(p);
  if (!biff8_) {
    if (n < 2 + count) return false;
    out = byte_string(p + 2, count);
    return true;
  }
  if (n < 3) return false;
  const std::uint8_t flags = p[2];
  std::size_t off = 3;
  if (flags & 0x08) off += 2;
  if (flags & 0x04) off += 4;
  const std::size_t unit = (flags & 1) ? 2 : 1;
  if (n < off + count * unit) return false;
  out.clear();
  if (unit == 2) {
    append_utf16le(out, p + off, count);
  } else {
    append_latin1(out, p + off, count);
  }
  return true;
}

bool BiffWorkbook::continued_text(const Record& record, std::size_t offset, RecordReader& reader,
                                  std::string& out) const {
  std::vector<std::string_view> segments{{reinterpret_cast<const char*>(record.data), record.size}};
  Record next;
  while (reader.peek(next) && next.type == kContinue) {
    reader.next(next);
    segments.emplace_back(reinterpret_cast<const char*>(next.data), next.size);
  }
  SegmentReader in(std::move(segments));
  if (!in.skip(offset)) return false;
  out.clear();
  if (biff8_) return in.unicode_string(false, out);
  unsigned char head[2];
  if (!in.read(head, 2)) return false;
  std::vector<unsigned char> raw(u16(head));
  if (!in.read(raw.data(), raw.size())) return false;
  codepage_.append(out, raw.data(), raw.size());
  return true;
}

void BiffWorkbook::read_sst(const Record& first, RecordReader& reader) {
  std::vector<std::string_view> segments{{reinterpret_cast<const char*>(first.data), first.size}};
  Record next;
  while (reader.peek(next) && next.type == kContinue) {
    reader.next(next);
    segments.emplace_back(reinterpret_cast<const char*>(next.data), next.size);
  }
  if (first.size < 8) return;
  const std::uint32_t unique = u32(first.data + 4);
  SegmentReader strings(std::move(segments));
  if (!strings.skip(8)) return;
  // Some writers put a wrong count in the header, so the strings are read
  // until the data ends; the count only sizes the table (each string takes
  // at least 3 bytes).
  sst_.reserve(std::min<std::uint32_t>(unique, static_cast<std::uint32_t>(stream_.size() / 3)));
  std::string scratch;
  std::string_view text;
  while (!strings.at_end()) {
    if (!strings.table_string(scratch, text)) break;
    sst_.push_back(Cell::viewing(CellKind::text, texts_->keep(text)));
  }
}

KindResult<void> BiffWorkbook::read_globals() {
  RecordReader reader(stream_, 0);
  Record record;
  if (!reader.next(record) || record.type != kBof || record.size < 4) return not_xls("no workbook BOF record");
  const std::uint16_t version = u16(record.data);
  if (version == 0x0600) {
    biff8_ = true;
  } else if (version == 0x0500) {
    biff8_ = false;
  } else {
    return not_xls("unsupported BIFF version");
  }
  std::vector<std::pair<std::uint16_t, std::string>> format_codes;
  while (reader.next(record)) {
    const unsigned char* d = record.data;
    const std::size_t n = record.size;
    switch (record.type) {
      case kEof: goto done;
      case kFilepass:
        // Reached only in a stream already decrypted.
        break;
      case kCodepage:
        if (n >= 2) codepage_.set(u16(d));
        break;
      case kDatemode:
        if (n >= 2 && u16(d) == 1) system_ = DateSystem::from_1904;
        break;
      case kSst:
        if (biff8_) read_sst(record, reader);
        break;
      case kFormat:
      case 0x001E: {  // the BIFF4/5 id of FORMAT
        if (n < 3) break;
        const std::uint16_t id = u16(d);
        std::string code;
        if (biff8_) {
          if (!label_text(d + 2, n - 2, code)) break;
        } else {
          const std::size_t count = d[2];
          if (n < 3 + count) break;
          code = byte_string(d + 3, count);
        }
        formats_[id] = number_format_of_code(code);
        break;
      }
      case kXf:
        if (n >= 4) xf_formats_.push_back(u16(d + 2));
        break;
      case kBoundsheet: {
        if (n < 7) break;
        const std::uint32_t offset = u32(d);
        const std::uint8_t type = d[5];
        std::string name;
        const std::size_t count = d[6];
        if (biff8_) {
          if (n < 8) break;
          const std::size_t unit = (d[7] & 1) ? 2 : 1;
          if (n < 8 + count * unit) break;
          if (unit == 2) {
            append_utf16le(name, d + 8, count);
          } else {
            append_latin1(name, d + 8, count);
          }
        } else {
          if (n < 7 + count) break;
          name = byte_string(d + 7, count);
        }
        // Charts and macro sheets hold no cells. The low bits of the byte
        // before the type say hidden (1) or very hidden (2).
        if (type == 0) sheets_.push_back({std::move(name), offset, (d[4] & 0x03) != 0});
        break;
      }
      default: break;
    }
  }
done:
  xf_number_formats_.reserve(xf_formats_.size());
  for (std::uint16_t format : xf_formats_) {
    // A FORMAT record may restate or replace a built-in id.
    const auto found = formats_.find(format);
    xf_number_formats_.push_back(found != formats_.end() ? found->second : builtin_number_format(format));
  }
  return {};
}

KindResult<Sheet> BiffWorkbook::read_sheet(const SheetEntry& entry, WorkbookTotals& totals) {
  SheetBuilder builder(entry.name, totals, texts_);
  if (entry.offset >= stream_.size()) return not_xls("sheet offset beyond the stream");
  RecordReader reader(stream_, entry.offset);
  Record record;
  if (!reader.next(record) || record.type != kBof) return not_xls("no sheet BOF record");
  // A FORMULA with a text result is followed by its STRING record.
  bool awaiting_string = false;
  std::uint16_t string_row = 0, string_col = 0;
  int depth = 0;  // embedded charts bring their own BOF/EOF pairs
  std::string text;  // one buffer for every text record
  while (reader.next(record)) {
    const unsigned char* d = record.data;
    const std::size_t n = record.size;
    if (record.type == kBof) {
      ++depth;
      continue;
    }
    if (record.type == kEof) {
      if (depth == 0) break;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (builder.over_limit()) break;
    switch (record.type) {
      case 0x0200:  // DIMENSION: first and last-plus-one row and column
        if (n >= 8) {
          const bool wide_rows = biff8_ && n >= 12;
          const std::uint32_t first_row = wide_rows ? u32(d) : u16(d);
          const std::uint32_t past_row = wide_rows ? u32(d + 4) : u16(d + 2);
          const unsigned char* cols = d + (wide_rows ? 8 : 4);
          if (past_row > first_row && u16(cols + 2) > u16(cols)) {
            builder.expect({first_row, u16(cols)}, {past_row - 1, static_cast<std::uint32_t>(u16(cols + 2) - 1)},
                           stream_.size() - entry.offset);
          }
        }
        break;
      case kNumber:
        if (n >= 14) builder.add(u16(d), u16(d + 2), number_cell(f64(d + 6), xf_format(u16(d + 4)), system_));
        break;
      case kRk:
        if (n >= 10) builder.add(u16(d), u16(d + 2), rk_cell(u32(d + 6), xf_format(u16(d + 4)), system_));
        break;
      case kMulrk: {
        if (n < 6) break;
        const std::uint16_t row = u16(d);
        const std::uint16_t first = u16(d + 2);
        const std::size_t count = (n - 6) / 6;
        for (std::size_t i = 0; i < count; ++i) {
          const unsigned char* item = d + 4 + 6 * i;
          builder.add(row, static_cast<std::uint32_t>(first + i), rk_cell(u32(item + 2), xf_format(u16(item)), system_));
        }
        break;
      }
      case kLabelsst:
        if (n >= 10) {
          const std::uint32_t index = u32(d + 6);
          if (index < sst_.size()) builder.add(u16(d), u16(d + 2), sst_[index]);
        }
        break;
      case kLabel:
      case kRstring: {
        if (n < 6) break;
        if (continued_text(record, 6, reader, text)) builder.add_text(u16(d), u16(d + 2), text);
        break;
      }
      case kBoolerr:
        if (n >= 8) {
          if (d[7] == 0) {
            builder.add(u16(d), u16(d + 2), Cell(d[6] != 0));
          } else if (auto error = error_from_code(d[6])) {
            builder.add(u16(d), u16(d + 2), Cell(*error));
          }
        }
        break;
      case kFormula: {
        if (n < 20) break;
        const std::uint16_t row = u16(d), col = u16(d + 2);
        const unsigned char* result = d + 6;
        if (u16(result + 6) != 0xFFFF) {
          builder.add(row, col, number_cell(f64(result), xf_format(u16(d + 4)), system_));
          break;
        }
        switch (result[0]) {
          case 0:
            awaiting_string = true;
            string_row = row;
            string_col = col;
            break;
          case 1: builder.add(row, col, Cell(result[2] != 0)); break;
          case 2:
            if (auto error = error_from_code(result[2])) builder.add(row, col, Cell(*error));
            break;
          case 3: builder.add_text(row, col, {}); break;
          default: break;
        }
        continue;  // keep awaiting_string for the STRING record that follows
      }
      case kMergedCells: {
        const std::size_t count = n >= 2 ? u16(d) : 0;
        for (std::size_t i = 0; i < count && 2 + 8 * (i + 1) <= n; ++i) {
          const unsigned char* ref = d + 2 + 8 * i;  // first row, last row, first column, last column
          builder.merge({u16(ref), u16(ref + 4)}, {u16(ref + 2), u16(ref + 6)});
        }
        break;
      }
      case kString: {
        if (!awaiting_string) break;
        if (!continued_text(record, 0, reader, text)) break;
        builder.add_text(string_row, string_col, text);
        break;
      }
      default: break;
    }
    // Shared-formula and array records may sit between FORMULA and STRING.
    if (awaiting_string && record.type != 0x04BC && record.type != 0x0221 && record.type != 0x0236) {
      awaiting_string = false;
    }
  }
  return builder.finish(totals);
}

KindResult<Workbook> BiffWorkbook::read() {
  VENRA_CHECK(read_globals());
  Workbook workbook;
  WorkbookTotals totals = WorkbookTotals::for_input(stream_.size());
  for (const SheetEntry& entry : sheets_) {
    auto sheet = read_sheet(entry, totals);
    if (sheet.ok()) {
      workbook.sheets.push_back(std::move(sheet).value());
      workbook.sheets.back().hidden = entry.hidden;
    } else if (sheet.error().over_limit) {
      return std::move(sheet).error();
    }
  }
  return workbook;
}

}  // namespace

std::optional<std::vector<std::u16string>> compound_file_names(std::string_view bytes) {
  auto file = CompoundFile::open(bytes);
  if (!file.ok()) return std::nullopt;
  return file->names();
}

KindResult<Workbook> open_xls(std::string_view bytes) {
  VENRA_TRY(auto file, CompoundFile::open(bytes));
  VENRA_TRY(auto stream, file.stream(u"Workbook"));
  if (!stream) {
    VENRA_TRY(stream, file.stream(u"Book"));
  }
  if (!stream) {
    // A password-protected xlsx (or other office document) is a compound
    // file around its encrypted package.
    VENRA_TRY(auto package, file.stream(u"EncryptedPackage"));
    if (package) return locked_by_password("office document");
    return not_xls("no workbook stream");
  }
  if (const auto filepass = filepass_offset(stream->bytes())) {
    auto decrypted = decrypt_xls_stream(stream->bytes(), *filepass, kDefaultXlsPassword);
    if (!decrypted.ok()) return std::move(decrypted).error();
    BiffWorkbook workbook(decrypted.value());
    return workbook.read();
  }
  BiffWorkbook workbook(stream->bytes());
  return workbook.read();
}

}  // namespace venra
