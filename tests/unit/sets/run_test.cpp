// SPDX-License-Identifier: ISC
// Unit tests for census-sets's run over given descriptors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "memory_files.h"
#include "sets/run.h"

namespace {

// census-sets over a table read a few bytes at a time writes what it
// writes when it reads whole blocks.
TEST(Sets, ReadSizeDoesNotMatter)
{
	const std::string table = "\xef\xbb\xbfSite;Name;N\r\nM;\"Heron;\r\n Grey\";2\r\nS;Coot;1\r\n;x;1\r\nM;\"\"\"Teal\"\"\";0\r\nM;Gull;3";
	Options o;
	o.name = "Name";
	o.groups = {"Site"};
	o.weight = "N";
	auto run = [&](size_t size) {
		int in = file_of(table), out = scratch_file();
		FILE *err = std::tmpfile();
		int status = sets_run(o, in, out, nullptr, err, size);
		lseek(out, 0, SEEK_SET);
		std::string got = std::to_string(status) + ":" + rest_of(out);
		std::fclose(err);
		close(in);
		close(out);
		return got;
	};
	const std::string want = "0:2\n\nHeron; Grey\nHeron; Grey\nGull\nGull\nGull\n\nCoot\n";
	for (size_t size : {1, 2, 3, 4, 5, 8, 13, 64, 100000})
		EXPECT_EQ(run(size), want) << size;
}

} // namespace
