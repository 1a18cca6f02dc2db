// SPDX-License-Identifier: ISC
// The byte order marks an input may begin with, as both programs read
// them: UTF-8's, which PowerShell 5 and spreadsheets write, is passed
// over; UTF-16's, as Notepad's "Unicode" and PowerShell 5's > write it,
// either way round, is refused with a remedy.
#ifndef CENSUS_BYTE_ORDER_MARK_H
#define CENSUS_BYTE_ORDER_MARK_H

#include <string_view>

constexpr std::string_view UTF8_MARK = "\xef\xbb\xbf";

// What the first bytes of an input hold: no mark, the front of one that
// more bytes may complete, UTF-8's whole, or UTF-16's whole.
enum class Mark { none, partial, utf8, utf16 };

// The mark that start, the first bytes of an input, begins with.
Mark byte_order_mark(std::string_view start);

// How to convert UTF-16 to UTF-8 with iconv, for the messages that refuse it.
#define ICONV_REMEDY "with iconv -f UTF-16 -t UTF-8"

// How to convert it with what the system has: on Windows, PowerShell 5
// (whose utf8 writes a byte order mark, which is passed over).
#if defined(_WIN32)
#define UTF16_REMEDY "in PowerShell with Get-Content FILE | Set-Content -Encoding utf8 NEWFILE"
#else
#define UTF16_REMEDY ICONV_REMEDY
#endif

#endif
