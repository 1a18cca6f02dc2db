// SPDX-License-Identifier: ISC
// Unit tests for census-sets's detection of a header row's delimiter, at
// reads small enough that the header crosses refills.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "memory_files.h"
#include "sets/block.h"
#include "sets/delimiter.h"

namespace {

TEST(SetsDelimiter, Detected)
{
	struct Case {
		std::string header;
		char delimiter;
	};
	const std::vector<Case> cases = {
		{"a,b,c\n", ','}, {"a;b;c\n", ';'}, {"a\tb\n", '\t'}, {"a|b\n", '|'}, {"name\n", ','},
		{"a;b,c;d\n", ';'},              // most often wins
		{"a,b;c;d", ';'},               // no line break at the end
		{"\"a,b,c\";d\n1,2,3,4,5\n", ';'}, // quoted ones are text; only the header counts
		{"a,b;c\n", ','},               // a tie goes to the comma
		{"a;b\tc|d\n", ';'},
		{"\xef\xbb\xbf" "a;b\n", ';'},
		{"\n\r\n\ra;b\n", ';'}, // blank lines before the header are no header
		{"Size 5\";b;c\n1;\"x, y\";z\n", ';'}, // a quote inside a field is a byte
		{"a\"b;c\n", ';'},
		{"\"a \"\"b,c\"\"\";d\n", ';'}, // a doubled quote does not close
		{"\"a\"x\"b,c;d;e\n", ';'},      // nor does one after a closing quote open
	};
	for (const Case &c : cases)
		for (size_t size : {1, 2, 4096}) {
			SCOPED_TRACE(c.header + ", read size " + std::to_string(size));
			int fd = file_of(c.header);
			Table t{fd, size};
			EXPECT_TRUE(open_table(t, false));
			EXPECT_EQ(find_delimiter(t), c.delimiter);
			close_table(t);
			close(fd);
		}
}

} // namespace
