// SPDX-License-Identifier: ISC
// libFuzzer target for census-sets: the first three bytes choose the
// options, the rest is the table, gzip's or UTF-16's too. It must not
// crash; reading the table a few bytes at a time must write what reading
// it whole does; a failure must write nothing, and leave the groups' file
// as it was; and what it writes must be census's input as it means it, a
// data set a group and a name a line, which census reads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "census/run.h"
#include "memory_files.h"
#include "sets/run.h"
#include "sets/encoding.h"
#include "sets/options.h"

namespace {

// A descriptor of an in-memory file, emptied, at offset 0.
int fresh(int fd)
{
	ftruncate(fd, 0);
	lseek(fd, 0, SEEK_SET);
	return fd;
}

// census-sets over the table with reads of read_size bytes; its status,
// its output and its groups.
int run(const Options &o, std::string_view table, size_t read_size, std::string *out, std::string *groups)
{
	static int in = memfd_create("in", 0), output = memfd_create("out", 0), keys = memfd_create("keys", 0);
	static FILE *sink = std::fopen("/dev/null", "w");
	fresh(in);
	if (write(in, table.data(), table.size()) != static_cast<ssize_t>(table.size()))
		std::abort();
	lseek(in, 0, SEEK_SET);
	// What a failure must leave in the groups' file.
	if (write(fresh(keys), "old\n", 4) != 4)
		std::abort();
	Replacement groups_file = replacement_of(keys);
	int status = sets_run(o, in, fresh(output), o.groups.empty() ? nullptr : &groups_file, sink, read_size);
	lseek(output, 0, SEEK_SET);
	*out = rest_of(output);
	lseek(keys, 0, SEEK_SET);
	*groups = o.groups.empty() ? "" : rest_of(keys);
	return status;
}

// Aborts unless out is a count, an empty line and that many data sets of
// names that census takes whole, and groups has a line for each set.
void check_framing(const std::string &out, const std::string &groups, bool grouped)
{
	if (out.empty() || out.back() != '\n')
		std::abort();
	std::vector<std::string_view> lines;
	for (size_t at = 0; at < out.size();) {
		size_t end = out.find('\n', at);
		lines.push_back(std::string_view(out).substr(at, end - at));
		at = end + 1;
	}
	if (lines.size() < 2 || !lines[1].empty() || lines[0].empty())
		std::abort();
	uint64_t count = 0;
	for (char c : lines[0]) {
		if (c < '0' || c > '9')
			std::abort();
		count = count * 10 + static_cast<uint64_t>(c - '0');
	}
	uint64_t separators = 0;
	for (size_t k = 2; k < lines.size(); k++) {
		std::string_view name = lines[k];
		if (name.empty()) {
			separators++;
			continue;
		}
		auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
		if (blank(name.front()) || blank(name.back()) || name.find('\r') != std::string_view::npos ||
			utf8_fault(name) != name.size())
			std::abort();
	}
	if ((count == 0 && lines.size() != 2) || (count > 0 && separators != count - 1))
		std::abort();
	if (grouped) {
		uint64_t keys = 0;
		for (char c : groups)
			keys += c == '\n';
		if (keys != count)
			std::abort();
	}
	int in = file_of(out), report = scratch_file();
	static FILE *sink = std::fopen("/dev/null", "w");
	if (census_run(in, report, sink, INPUT_SIZE, TEST_SEED) != 0)
		std::abort();
	close(in);
	close(report);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 3)
		return 0;
	unsigned pick = data[0] | unsigned{data[1]} << 8 | unsigned{data[2]} << 16;
	std::string_view table(reinterpret_cast<const char *>(data) + 3, size - 3);
	Options o;
	o.list = (pick & 1) != 0;
	if (!o.list) {
		o.name = (pick & 2) != 0 ? "a" : "b";
		if ((pick & 4) != 0)
			o.groups.push_back("c");
		if ((pick & 8) != 0)
			o.groups.push_back((pick & 2) != 0 ? "b" : "a");
		// Counts of four digits or more could write more than a test
		// can read back.
		size_t digits = 0, longest = 0;
		for (char c : table)
			longest = std::max(longest, digits = c >= '0' && c <= '9' ? digits + 1 : 0);
		if ((pick & 16) != 0 && longest < 4)
			o.weight = "n";
		const char delimiters[] = {'\0', ',', ';', '\t', '|', ' ', 'a', '\0'};
		o.delimiter = delimiters[pick >> 5 & 7];
		o.raw = (pick & 256) != 0;
		o.quoted = !o.raw && (pick & 1u << 16) != 0;
		o.ragged = (pick & 1u << 17) != 0;
		if (!o.weight.empty() && (pick & 1u << 18) != 0)
			o.empty_count = pick >> 19 & 3;
		if ((pick & 16) != 0 && (pick & 8192) != 0)
			o.groups_file = "groups";
	}
	if ((pick & 1u << 21) != 0)
		o.missing = {"NA", "a"};
	o.encoding = (pick & 512) != 0 ? Encoding::cp1252 : (pick & 1024) != 0 ? Encoding::latin1
		: (pick & 2048) != 0 ? Encoding::utf16 : Encoding::utf8;
	std::string whole, small, whole_groups, small_groups;
	int status = run(o, table, TABLE_READ_SIZE, &whole, &whole_groups);
	int small_status = run(o, table, 1 + size % 7, &small, &small_groups);
	if (status != small_status || whole != small || whole_groups != small_groups)
		std::abort();
	if (status != 0 && (!whole.empty() || (!o.groups.empty() && whole_groups != "old\n")))
		std::abort();
	if (status == 0)
		check_framing(whole, whole_groups, !o.groups.empty());
	return 0;
}
