// SPDX-License-Identifier: ISC
// The few calls the programs make of the operating system, the same on
// Linux and Windows: descriptors read and written as bytes, files opened by
// UTF-8 paths, UTF-8 arguments, and the platform's line end.
#ifndef CENSUS_SYSTEM_H
#define CENSUS_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The end of a report line: the text line end of the platform, which on
// Windows is CR LF, as its consoles and editors expect.
#if defined(_WIN32)
constexpr std::string_view LINE_END = "\r\n";
#else
constexpr std::string_view LINE_END = "\n";
#endif

// Whether a Ctrl+Z byte (0x1a) ends census's input, as Windows's text mode
// reads it.
#if defined(_WIN32)
constexpr bool CTRL_Z_ENDS_TEXT = true;
#else
constexpr bool CTRL_Z_ENDS_TEXT = false;
#endif

// The keys that end what is typed at a terminal.
#if defined(_WIN32)
constexpr const char *END_KEYS = "Ctrl+Z then Enter";
#else
constexpr const char *END_KEYS = "Ctrl+D";
#endif

// Whether fd is a terminal that a person types at or reads: on Windows a
// console, not any character device, since NUL is one too.
bool is_terminal(int fd);

// Puts standard input and output into binary mode, so that census alone
// decides what a line end is; a no-op where there is no text mode.
void binary_streams();

// Reads up to size bytes from fd, retrying after a signal; the number read,
// 0 at the end of input, or -1 with errno set.
ptrdiff_t read_fd(int fd, char *into, size_t size);

// How many of size bytes just read are text: on Windows those before the
// first Ctrl+Z, where its text mode ends the input; all of them elsewhere.
size_t text_length(const char *bytes, size_t size);

// Writes up to size bytes to fd, retrying after a signal; the number
// written, or -1 with errno set: EPIPE when the reader has gone away.
ptrdiff_t write_fd(int fd, const char *from, size_t size);

// Moves a seekable fd's offset back by bytes; fails harmlessly on a pipe.
void seek_back(int fd, uint64_t bytes);

// The bytes of a regular file from fd's offset to its end, or -1 when fd
// is no regular file (a pipe, a console).
int64_t file_bytes_after(int fd);

// A seed for a hash, from the system's randomness, fresh for every run.
uint64_t fresh_seed();

// bytes of zeroed memory straight from the system, for the tables that
// grow past the limits: on huge pages where it has them and bytes fill one
// at least; nullptr when there is none to be had.
void *large_block(size_t bytes);

// Gives back a block of large_block(bytes).
void free_large_block(void *block, size_t bytes);

// The arguments after the program's name, in UTF-8, as a table's header
// is: on Windows taken as the system keeps them, in UTF-16, as main's are
// in the ANSI code page, where a column named in Greek or Polish is lost.
std::vector<std::string> utf8_arguments(int argc, char **argv);

// Opens the file at a UTF-8 path with open(2)'s flags, in binary mode, as
// a table's CR LF are its own; the descriptor, or -1 with errno set.
int open_file(const std::string &path, int flags);

// When the program has a console of its own, as one started from Explorer
// has, and writes to it, waits for Enter once the program ends, so that
// its window stays open for its last lines to be read; not when started
// from cmd or PowerShell, whose console it shares, nor when its output is
// redirected. Called first in main, as the answer is the start's; nothing
// to do but on Windows.
void keep_console_open();

// Holds each standard descriptor the shell closed (>&-) with /dev/null,
// opened the other way, so that a file opened next cannot take its number
// and get what another stream carries, and its reads or writes still
// fail; nothing to do on Windows.
void hold_standard_descriptors();

#endif
