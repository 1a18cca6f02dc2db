// SPDX-License-Identifier: ISC
// A descriptor read into a block, as both programs read their input.
#include "common/reading.h"

#include <cerrno>
#include <cstring>

#include "common/system.h"

void keep_unused(char *block, size_t *pos, size_t *len)
{
	if (*pos == 0)
		return;
	std::memmove(block, block + *pos, *len - *pos);
	*len -= *pos;
	*pos = 0;
}

TextRead read_text(int fd, char *into, size_t size)
{
	ptrdiff_t got = read_fd(fd, into, size);
	if (got <= 0)
		return TextRead{.text = 0, .past = 0, .ended = true, .error = got < 0 ? errno : 0};
	auto read = static_cast<size_t>(got);
	size_t text = text_length(into, read);
	return TextRead{.text = text, .past = read - text, .ended = text < read, .error = 0};
}
