// SPDX-License-Identifier: ISC
// Unit tests for census-sets's input buffer: the start of a table.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "memory_files.h"
#include "sets/block.h"

namespace {

using namespace std::string_literals;

TEST(SetsBlock, ByteOrderMarks)
{
	for (size_t size : {1, 4096}) {
		int fd = file_of("\xef\xbb\xbfx,y\n");
		Table t{fd, size};
		ASSERT_EQ(open_table(t), Start::ok);
		EXPECT_EQ(std::string(t.block + t.pos, t.len - t.pos).substr(0, 1), "x");
		close_table(t);
		close(fd);
		for (std::string utf16 : {"\xff\xfex\0"s, "\xfe\xff\0x"s}) {
			fd = file_of(utf16);
			Table u{fd, size};
			EXPECT_EQ(open_table(u), Start::utf16);
			close_table(u);
			close(fd);
		}
	}
}

} // namespace
