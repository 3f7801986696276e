#include <algorithm>

#include "decode/workbook/readers.hpp"
#include "decode/workbook/workbook.hpp"

namespace venra {
namespace {

bool same_name(std::u16string_view a, std::u16string_view b) {
  auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
           return fold(x) == fold(y);
         });
}

// Enough names to tell a package from an archive and to count a few
// statements; a hostile archive's directory is not walked to its end.
constexpr std::size_t kNamesLooked = 1000;

}  // namespace

PackageLook look_inside_package(std::string_view bytes) {
  using Kind = PackageLook::Kind;
  if (auto names = compound_file_names(bytes)) {
    const auto holds = [&](std::u16string_view name) {
      return std::any_of(names->begin(), names->end(), [&](const std::u16string& n) { return same_name(n, name); });
    };
    if (holds(u"Workbook") || holds(u"Book")) return {Kind::xls, 0};
    if (holds(u"EncryptedPackage")) return {Kind::locked, 0};
    if (holds(u"WordDocument")) return {Kind::word_document, 0};
    return {Kind::other, 0};
  }
  auto package = ZipPackage::open(bytes);
  if (!package.ok()) return {Kind::other, 0};  // parts packed by a method no office writer uses
  if (!package.value()) return {};
  const ZipPackage& zip = *package.value();
  if (zip.has("xl/workbook.xml")) return {Kind::xlsx, 0};
  if (zip.has("xl/workbook.bin")) return {Kind::xlsb, 0};
  if (zip.has("content.xml") && zip.has("mimetype")) return {Kind::ods, 0};
  if (zip.has("word/document.xml")) return {Kind::word_document, 0};
  std::size_t files = 0;
  for (const std::string& name : zip.names(kNamesLooked)) files += !name.ends_with('/');
  return {Kind::archive, files};
}

}  // namespace venra
