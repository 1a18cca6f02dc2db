// SPDX-License-Identifier: ISC
// A file replaced whole: the new file closed, then renamed onto the old
// one's path, or removed after a failure; the platform's files do the
// rest.
#include "common/replacing.h"

#include <cerrno>
#include <unistd.h>

int commit_replacement(Replacement &file)
{
	int error = 0;
	if (file.owned && file.fd >= 0 && close(file.fd) != 0)
		error = errno;
	file.fd = -1;
	if (file.temporary.empty())
		return error;
	if (error == 0)
		error = rename_file(file.temporary, file.path);
	if (error != 0)
		remove_file(file.temporary);
	file.temporary.clear();
	return error;
}

void abandon_replacement(Replacement &file)
{
	if (file.owned && file.fd >= 0)
		close(file.fd);
	file.fd = -1;
	if (!file.temporary.empty())
		remove_file(file.temporary);
	file.temporary.clear();
}
