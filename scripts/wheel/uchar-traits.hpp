// Forced into qpdf's sources for the portable wheel: qpdf 11 keeps binary
// data in std::basic_string<unsigned char>, and the libc++ that the wheel's
// toolchain links no longer supplies character traits for unsigned char.
// These are the generic traits libc++ used to give every such type.
#pragma once
#ifdef __cplusplus
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ios>
#include <string>

template <>
struct std::char_traits<unsigned char> {
    using char_type = unsigned char;
    using int_type = unsigned int;
    using off_type = std::streamoff;
    using pos_type = std::streampos;
    using state_type = std::mbstate_t;

    static constexpr void assign(char_type& to, const char_type& from) noexcept { to = from; }
    static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
    static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }
    static constexpr int compare(const char_type* a, const char_type* b, std::size_t n) noexcept {
        for (; n; --n, ++a, ++b) {
            if (*a < *b) return -1;
            if (*b < *a) return 1;
        }
        return 0;
    }
    static constexpr std::size_t length(const char_type* s) noexcept {
        std::size_t n = 0;
        while (s[n] != 0) ++n;
        return n;
    }
    static constexpr const char_type* find(const char_type* s, std::size_t n, const char_type& c) noexcept {
        for (; n; --n, ++s)
            if (*s == c) return s;
        return nullptr;
    }
    static char_type* move(char_type* to, const char_type* from, std::size_t n) noexcept {
        if (n) std::memmove(to, from, n);
        return to;
    }
    static char_type* copy(char_type* to, const char_type* from, std::size_t n) noexcept {
        if (n) std::memcpy(to, from, n);
        return to;
    }
    static char_type* assign(char_type* to, std::size_t n, char_type c) noexcept {
        if (n) std::memset(to, c, n);
        return to;
    }
    static constexpr int_type not_eof(int_type c) noexcept { return eq_int_type(c, eof()) ? ~eof() : c; }
    static constexpr char_type to_char_type(int_type c) noexcept { return char_type(c); }
    static constexpr int_type to_int_type(char_type c) noexcept { return int_type(c); }
    static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
    static constexpr int_type eof() noexcept { return int_type(EOF); }
};
#endif
