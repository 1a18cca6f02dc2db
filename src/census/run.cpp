// SPDX-License-Identifier: ISC
// The loop over data sets: framing, counting each one, its report.
#include "census/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "census/input.h"
#include "common/byte_order_mark.h"
#include "common/output.h"
#include "census/report.h"
#include "common/system.h"
#include "census/counting.h"

namespace {

// Added to a failure to read the count when census was given arguments:
// they were likely meant as a file to read, or an option.
constexpr const char *NO_OPTIONS = " (census takes no options and reads standard input: census < survey.txt)";

// Added to the message for a count that cannot be read when the first
// line looks like a table's header, which census-sets reads.
constexpr const char *TABLE_NOTE = "; its first line looks like a table's header, which census-sets reads: "
				   "census-sets -n COLUMN FILE | census";

// Reports a failed read or write, error being its errno, and the note
// after it; returns the exit status for it.
int io_failure(FILE *err, const char *what, int error, const char *note = "")
{
	// A reader that went away is no news to anyone, as with other filters.
	if (error != EPIPE)
		std::fprintf(err, "census: %s: %s%s\n", what, std::strerror(error), note);
	return 1;
}

// The message for a count that could not be read.
const char *count_error(CountStatus status)
{
	switch (status) {
	case CountStatus::missing:
		return "missing count of data sets";
	case CountStatus::not_number:
		return "input does not begin with a count of data sets";
	case CountStatus::too_large:
		return "count of data sets does not fit a 32-bit integer";
	case CountStatus::utf16:
		return "input is UTF-16 (it begins with a byte order mark), not a count of data sets: "
		       "convert it to UTF-8, " UTF16_REMEDY;
	case CountStatus::ok:
		break;
	}
	return "bad count of data sets";
}

// Says how the count's line and the one after it were read, when either
// held more than blanks. The notes are functions of their own, apart from
// run, so that its loop over data sets compiles as it did without them.
void framing_notes(FILE *err, int cases, bool count_line_text, bool next_line_text)
{
	if (count_line_text)
		std::fprintf(err, "census: the count's line holds more than a number: read as %d, and the rest of "
				  "the line ignored\n", cases);
	if (next_line_text)
		std::fprintf(err, "census: the line after the count is not empty: it is ignored, and the data "
				  "sets begin after it\n");
}

// Says that the input held fewer data sets than its count declared.
void short_input_note(FILE *err, int read_sets, int cases)
{
	int missing = cases - read_sets;
	std::fprintf(err, "census: the input ended after %d of the %d data sets its count declared: ", read_sets, cases);
	if (missing == 1)
		std::fputs("the last is reported empty\n", err);
	else
		std::fprintf(err, "the last %d are reported empty\n", missing);
}

// Says that a Ctrl+Z ended the input with bytes after it, and how many, as
// far as is known without reading on: a file's all, a pipe's those of the
// read that found it, as a pipe that stays open would have census wait.
void ctrl_z_note(const Input &in, FILE *err)
{
	// A file was left at the Ctrl+Z.
	int64_t file = file_bytes_after(in.fd);
	auto after = static_cast<long long>(file > 0 ? file - 1 : static_cast<int64_t>(in.past - 1));
	std::fprintf(err, "census: a Ctrl+Z byte (0x1A) ended the input, as Windows's text mode reads it: %lld %s "
			  "after it%s %s left unread\n", after, after == 1 ? "byte" : "bytes", file > 0 ? "" : ", at least,",
		     after == 1 ? "was" : "were");
}

// Whether a line that is no count looks like a table's header: a comma,
// semicolon or tab between two words.
bool looks_like_header(std::string_view line)
{
	auto is_word = [](char c) { return c != ',' && c != ';' && c != '\t' && c != ' ' && c != '\r'; };
	size_t first = std::find_if(line.begin(), line.end(), is_word) - line.begin();
	size_t last = line.rend() - std::find_if(line.rbegin(), line.rend(), is_word);
	return first < last && line.substr(first, last - first).find_first_of(",;\t") != std::string_view::npos;
}

// Reports a count that could not be read, and how census-sets reads the
// input when its first line looks like a table's header, as far as the
// block holds it: nothing more is read for it. Returns the exit status.
int refuse_count(const Input &in, FILE *err, CountStatus status, const char *note)
{
	const char *rest = in.at.block + in.at.pos;
	const auto *lf = static_cast<const char *>(std::memchr(rest, '\n', in.at.len - in.at.pos));
	std::string_view line(rest, lf != nullptr ? static_cast<size_t>(lf - rest) : in.at.len - in.at.pos);
	bool header = status == CountStatus::not_number && looks_like_header(line);
	std::fprintf(err, "census: %s%s%s\n", count_error(status), header ? TABLE_NOTE : "", note);
	return 1;
}

// Reads the framing and every declared data set, writing each report.
// With notes, says on err how a framing that looks mistaken was read.
int run(Input &in, Output &out, Census *census, FILE *err, bool arguments, bool notes)
{
	int cases = 0;
	CountStatus status = read_count(in, &cases);
	const char *note = arguments ? NO_OPTIONS : "";
	if (in.error != 0)
		return io_failure(err, "read error", in.error, note);
	if (status != CountStatus::ok)
		return refuse_count(in, err, status, note);
	bool count_line_text = skip_line(in);
	bool next_line_text = skip_line(in);
	if (in.error != 0)
		return io_failure(err, "read error", in.error);
	if (notes && (count_line_text || next_line_text))
		framing_notes(err, cases, count_line_text, next_line_text);

	DataSetCounts data_set = data_set_counts(census);
	int read_sets = cases; // before the input ended
	for (int t = 0; t < cases; t++) {
		if (exhausted(in)) {
			// Every data set left is empty: only their separators remain.
			separators(out, int64_t{cases} - 1 - t);
			read_sets = t;
			break;
		}
		start_data_set(data_set);
		int64_t total = count_data_set(in, data_set);
		if (in.error != 0) {
			flush(out); // the reports of the data sets before stand
			return io_failure(err, "read error", in.error);
		}
		report(out, census, data_set.distinct, *data_set.overflow, total);
		if (t < cases - 1) {
			std::memcpy(reserve(out, LINE_END.size()), LINE_END.data(), LINE_END.size());
			commit(out, LINE_END.size());
		}
		if (out.error != 0)
			return io_failure(err, "write error", out.error);
	}
	if (!flush(out))
		return io_failure(err, "write error", out.error);
	if (notes && read_sets < cases)
		short_input_note(err, read_sets, cases);
	return 0;
}

// Ends the run when names past the table's limits needed more memory
// than there was, as every other failure does: the reports of the data
// sets already complete written. No data set's report is begun before its
// names are all counted and sorted.
int out_of_memory(Output &out, FILE *err)
{
	flush(out);
	std::fputs("census: out of memory\n", err);
	return 1;
}

} // namespace

int census_run(int in_fd, int out_fd, FILE *err, size_t block_size, uint64_t seed, bool arguments, bool notes)
{
	// Static, not on the stack: a small stack limit must not stop us.
	static char in_block[INPUT_SIZE + INPUT_PAD];
	static char out_block[OUTPUT_SIZE];
	static Census census;

	start_table(&census, seed);
	Output out{.fd = out_fd, .block = out_block, .size = sizeof out_block};
	Input in{.fd = in_fd, .size = std::clamp<size_t>(block_size, 1, INPUT_SIZE), .tied = &out, .at = {.block = in_block}};
	int status;
	try {
		status = run(in, out, &census, err, arguments, notes);
	} catch (const std::bad_alloc &) {
		status = out_of_memory(out, err);
	} catch (const std::length_error &) {
		// A container asked for more than it can ever hold, as the sort's
		// vector does past 89 M names on a 32-bit machine: no room either.
		status = out_of_memory(out, err);
	}
	// Bytes after the Ctrl+Z that the reader came to, not a person's
	// Enter after the one that ends what was typed.
	if (exhausted(in) && in.past > 1 && !is_terminal(in_fd))
		ctrl_z_note(in, err);
	return_unread(in);
	return status;
}
