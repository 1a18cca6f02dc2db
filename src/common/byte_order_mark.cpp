// SPDX-License-Identifier: ISC
// The byte order marks an input may begin with.
#include "common/byte_order_mark.h"

Mark byte_order_mark(std::string_view start)
{
	struct Known {
		std::string_view bytes;
		Mark mark;
	};
	static constexpr Known KNOWN[] = {{UTF8_MARK, Mark::utf8}, {"\xff\xfe", Mark::utf16}, {"\xfe\xff", Mark::utf16}};
	for (const Known &known : KNOWN) {
		if (start.starts_with(known.bytes))
			return known.mark;
		if (!start.empty() && known.bytes.starts_with(start))
			return Mark::partial;
	}
	return Mark::none;
}
