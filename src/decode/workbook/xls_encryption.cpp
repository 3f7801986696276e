// A workbook stream encrypted under its FILEPASS record. Spreadsheet programs
// encrypt every workbook whose sheets or structure they protect, under a
// password the format fixes, and open such a file without asking: it is read
// here the same way. The stream keeps each record's header in the clear and
// encrypts the data of every record after FILEPASS, but for a few records
// that stay readable; the key stream is laid over the stream's offsets in
// blocks of 1,024 bytes, each with its own key.
#include <qpdf/QPDFCryptoProvider.hh>

#include <array>
#include <cstring>

#include "decode/workbook/readers.hpp"

namespace venra {
namespace {

constexpr std::size_t kBlockBytes = 1024;
constexpr std::uint16_t kBof = 0x0809, kFilepass = 0x002F, kBoundsheet = 0x0085, kEof = 0x000A;

// Records whose data stays in the clear: BOF, FILEPASS, UsrExcl, FileLock,
// InterfaceHdr, RRDInfo, RRDHead. BoundSheet8 keeps its first four bytes
// (its sheet's offset in the stream) in the clear.
bool data_in_clear(std::uint16_t type) {
  return type == kBof || type == kFilepass || type == 0x0194 || type == 0x0195 || type == 0x00E1 ||
         type == 0x0196 || type == 0x0138;
}

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

using Sha1Digest = std::array<unsigned char, 20>;
using Md5Digest = std::array<unsigned char, 16>;

// SHA-1, which the PDF library does not offer; only the key derivation of
// one kind of workbook encryption needs it.
Sha1Digest sha1(std::string_view data) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string message(data);
  const std::uint64_t bits = std::uint64_t{data.size()} * 8;
  message.push_back('\x80');
  while (message.size() % 64 != 56) message.push_back('\0');
  for (int i = 7; i >= 0; --i) message.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  const auto rotl = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  for (std::size_t chunk = 0; chunk < message.size(); chunk += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(message.data() + chunk + 4 * i);
      w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d), k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d, k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d, k = 0xCA62C1D6;
      }
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d, d = c, c = rotl(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  Sha1Digest out;
  for (int i = 0; i < 20; ++i) out[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

Md5Digest md5(QPDFCryptoImpl& crypto, std::string_view data) {
  crypto.MD5_init();
  crypto.MD5_update(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  crypto.MD5_finalize();
  Md5Digest out;
  crypto.MD5_digest(out.data());
  return out;
}

std::string as_bytes(const unsigned char* data, std::size_t n) { return {reinterpret_cast<const char*>(data), n}; }

std::string block_number(std::uint32_t block) {
  const unsigned char le[4] = {static_cast<unsigned char>(block), static_cast<unsigned char>(block >> 8),
                               static_cast<unsigned char>(block >> 16), static_cast<unsigned char>(block >> 24)};
  return as_bytes(le, 4);
}

// What FILEPASS says: how each block's key is made, and the verifier that a
// password must decrypt to a matching hash.
struct Encryption {
  enum class Hash : std::uint8_t { md5, sha1 } hash = Hash::md5;
  std::string salt;
  std::string sealed_verifier;  // the verifier and its hash, as stored
  std::size_t key_bytes = 16;   // CryptoAPI's 40-bit keys are padded to 16
  std::size_t significant_key_bytes = 16;
};

KindError locked(std::string_view how) { return locked_by_password("workbook", how); }

KindResult<Encryption> read_filepass(const unsigned char* d, std::size_t n) {
  if (n < 2) return locked("");
  if (u16(d) == 0) return locked(" (the older XOR obfuscation, which venra does not read)");
  const KindError unknown = locked(" (an encryption venra does not read)");
  if (u16(d) != 1 || n < 6) return unknown;
  const std::uint16_t major = u16(d + 2), minor = u16(d + 4);
  Encryption encryption;
  if (major == 1 && minor == 1) {
    if (n < 6 + 48) return unknown;
    encryption.salt = as_bytes(d + 6, 16);
    encryption.sealed_verifier = as_bytes(d + 22, 32);
    return encryption;
  }
  if (major < 2 || major > 4 || minor != 2 || n < 14) return unknown;
  // CryptoAPI: flags, the header's size, the header (its algorithms and key
  // size), then the verifier with its salt.
  const std::size_t header_bytes = u32(d + 10);
  const std::size_t header = 14, verifier = header + header_bytes;
  if (header_bytes < 32 || header_bytes > n || verifier + 4 + 16 + 16 + 4 + 20 > n) return unknown;
  const std::uint32_t algorithm = u32(d + header + 8), hash = u32(d + header + 12), key_bits = u32(d + header + 16);
  // RC4 with SHA-1 is the only CryptoAPI suite the format allows here.
  if ((algorithm != 0x6801 && algorithm != 0) || (hash != 0x8004 && hash != 0)) return unknown;
  const std::uint32_t bits = key_bits == 0 ? 40 : key_bits;
  if (bits < 40 || bits > 128 || bits % 8 != 0) return unknown;
  if (u32(d + verifier) != 16 || u32(d + verifier + 36) != 20) return unknown;
  encryption.hash = Encryption::Hash::sha1;
  encryption.salt = as_bytes(d + verifier + 4, 16);
  encryption.sealed_verifier = as_bytes(d + verifier + 20, 16) + as_bytes(d + verifier + 40, 20);
  encryption.significant_key_bytes = bits / 8;
  encryption.key_bytes = bits == 40 ? 16 : bits / 8;
  return encryption;
}

class BlockKeys {
 public:
  BlockKeys(QPDFCryptoImpl& crypto, const Encryption& encryption, std::u16string_view password)
      : crypto_(crypto), encryption_(encryption) {
    std::string password_bytes;
    for (char16_t c : password) {
      password_bytes.push_back(static_cast<char>(c & 0xFF));
      password_bytes.push_back(static_cast<char>(c >> 8));
    }
    if (encryption.hash == Encryption::Hash::sha1) {
      const Sha1Digest base = sha1(encryption.salt + password_bytes);
      base_ = as_bytes(base.data(), base.size());
    } else {
      const Md5Digest first = md5(crypto, password_bytes);
      std::string repeated;
      for (int i = 0; i < 16; ++i) repeated += as_bytes(first.data(), 5) + encryption.salt;
      base_ = as_bytes(md5(crypto, repeated).data(), 5);
    }
  }

  std::string key(std::uint32_t block) const {
    std::string key;
    if (encryption_.hash == Encryption::Hash::sha1) {
      const Sha1Digest final_hash = sha1(base_ + block_number(block));
      key = as_bytes(final_hash.data(), encryption_.significant_key_bytes);
    } else {
      const Md5Digest final_hash = md5(crypto_, base_ + block_number(block));
      key = as_bytes(final_hash.data(), final_hash.size());
    }
    key.resize(encryption_.key_bytes, '\0');
    return key;
  }

 private:
  QPDFCryptoImpl& crypto_;
  const Encryption& encryption_;
  std::string base_;
};

bool password_opens(QPDFCryptoImpl& crypto, const Encryption& encryption, const BlockKeys& keys) {
  const std::string key = keys.key(0);
  std::string opened(encryption.sealed_verifier.size(), '\0');
  crypto.RC4_init(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
  crypto.RC4_process(reinterpret_cast<const unsigned char*>(encryption.sealed_verifier.data()), opened.size(),
                     reinterpret_cast<unsigned char*>(opened.data()));
  crypto.RC4_finalize();
  const std::string_view verifier = std::string_view(opened).substr(0, 16);
  const std::string_view hash = std::string_view(opened).substr(16);
  if (encryption.hash == Encryption::Hash::sha1) {
    const Sha1Digest expected = sha1(verifier);
    return hash == std::string_view(reinterpret_cast<const char*>(expected.data()), expected.size());
  }
  const Md5Digest expected = md5(crypto, verifier);
  return hash == std::string_view(reinterpret_cast<const char*>(expected.data()), expected.size());
}

// Decrypts the stream in place from `from` on: each block's key stream is
// made whole and laid over the bytes that are encrypted.
void decrypt_records(QPDFCryptoImpl& crypto, const BlockKeys& keys, std::string& stream, std::size_t from) {
  std::vector<bool> encrypted(stream.size());
  for (std::size_t pos = from; pos + 4 <= stream.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + pos);
    const std::uint16_t type = u16(p);
    const std::size_t size = std::min<std::size_t>(u16(p + 2), stream.size() - pos - 4);
    const std::size_t clear = data_in_clear(type) ? size : type == kBoundsheet ? std::min<std::size_t>(4, size) : 0;
    for (std::size_t i = clear; i < size; ++i) encrypted[pos + 4 + i] = true;
    pos += 4 + size;
  }
  std::array<unsigned char, kBlockBytes> zeros{};
  std::array<unsigned char, kBlockBytes> key_stream{};
  for (std::size_t start = from - from % kBlockBytes; start < stream.size(); start += kBlockBytes) {
    const std::string key = keys.key(static_cast<std::uint32_t>(start / kBlockBytes));
    const std::size_t n = std::min(kBlockBytes, stream.size() - start);
    crypto.RC4_init(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
    crypto.RC4_process(zeros.data(), n, key_stream.data());
    crypto.RC4_finalize();
    for (std::size_t i = 0; i < n; ++i) {
      if (encrypted[start + i]) stream[start + i] = static_cast<char>(stream[start + i] ^ key_stream[i]);
    }
  }
}

}  // namespace

KindError locked_by_password(std::string_view what, std::string_view how) {
  return KindError::locked(std::string(kCannotDetectFormat) + "; this " + std::string(what) +
                           " is locked with a password" + std::string(how) +
                           ": open it in a spreadsheet program with its password and save a copy without one");
}

std::optional<std::size_t> filepass_offset(std::string_view stream) {
  for (std::size_t pos = 0; pos + 4 <= stream.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + pos);
    const std::uint16_t type = u16(p);
    if (type == kFilepass) return pos;
    if (type == kEof) return std::nullopt;
    pos += 4 + u16(p + 2);
  }
  return std::nullopt;
}

KindResult<std::string> decrypt_xls_stream(std::string_view stream, std::size_t filepass,
                                                    std::u16string_view password) {
  const auto* record = reinterpret_cast<const unsigned char*>(stream.data() + filepass);
  const std::size_t size = std::min<std::size_t>(u16(record + 2), stream.size() - filepass - 4);
  auto encryption = read_filepass(record + 4, size);
  if (!encryption.ok()) return std::move(encryption).error();
  const auto crypto = QPDFCryptoProvider::getImpl();
  const BlockKeys keys(*crypto, *encryption, password);
  if (!password_opens(*crypto, *encryption, keys)) return locked("");
  std::string decrypted(stream);
  decrypt_records(*crypto, keys, decrypted, filepass + 4 + size);
  return decrypted;
}

}  // namespace venra
