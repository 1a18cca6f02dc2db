// SPDX-License-Identifier: ISC
// Unit tests for census-sets's run over given descriptors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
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

// The first row, read whole to decide on row names, at every read size:
// R's row names, with a quoted line break in a field no one keeps.
TEST(Sets, RowNamesAtEveryReadSize)
{
	const std::string table = "Site\tName\tNote\n\"1\"\tM\tHeron\t\"a\nb\"\n\"2\"\tS\tCoot\tc\n";
	Options o;
	o.name = "Name";
	o.groups = {"Site"};
	o.quoted = true;
	for (size_t size : {1, 2, 3, 7, 100000}) {
		int in = file_of(table), out = scratch_file();
		FILE *err = std::tmpfile();
		EXPECT_EQ(sets_run(o, in, out, nullptr, err, size), 0) << size;
		lseek(out, 0, SEEK_SET);
		EXPECT_EQ(rest_of(out), "2\n\nHeron\n\nCoot\n") << size;
		std::fclose(err);
		close(in);
		close(out);
	}
}

// The groups' file is not touched until the whole table is read: a table
// that fails in its last row leaves it as it was.
TEST(Sets, GroupsWrittenOnlyOnceTheTableIsRead)
{
	Options o;
	o.name = "b";
	o.groups = {"a"};
	for (const auto &[table, status, groups] : {std::tuple<std::string, int, std::string>{"a,b\n1,x\n2,\"y\n", 1, "old\n"},
			{"a,b\n1,x\n2,y\n", 0, "1\n2\n"}}) {
		int in = file_of(table), out = scratch_file(), keys = file_of("old\n");
		Replacement file = replacement_of(keys);
		FILE *err = std::tmpfile();
		EXPECT_EQ(sets_run(o, in, out, &file, err, 3), status);
		lseek(keys, 0, SEEK_SET);
		EXPECT_EQ(rest_of(keys), groups);
		std::fclose(err);
		close(in);
		close(out);
		close(keys);
	}
}

} // namespace
