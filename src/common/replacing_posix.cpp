// SPDX-License-Identifier: ISC
// A file replaced whole on POSIX systems: mkstemp beside it, then
// rename(2), which replaces the old name at once.
#include "common/replacing.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of path, for a new file beside it.
std::string folder_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets, as open(2) would give it: the old file's, or
// 0666 less the umask.
mode_t new_mode(const std::string &path)
{
	struct stat st;
	if (stat(path.c_str(), &st) == 0)
		return st.st_mode & 07777;
	mode_t mask = umask(0);
	umask(mask);
	return 0666 & ~mask;
}

} // namespace

int prepare_replacement(const std::string &path, Replacement *file)
{
	file->path = path;
	file->owned = true;
	struct stat st;
	bool exists = lstat(path.c_str(), &st) == 0;
	if (!exists && errno != ENOENT)
		return errno;
	if (exists && S_ISDIR(st.st_mode))
		return EISDIR;
	file->in_place = exists && !S_ISREG(st.st_mode);
	if (file->in_place) {
		file->fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
		return file->fd < 0 ? errno : 0;
	}
	return access(folder_of(path).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int open_replacement(Replacement &file)
{
	if (file.in_place) {
		struct stat st;
		// A device or a pipe has no length to cut; a file through a link has.
		if (fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(file.fd, 0) != 0)
			return errno;
		return 0;
	}
	std::string name = file.path + ".census-sets-XXXXXX";
	int fd = mkstemp(name.data());
	if (fd < 0)
		return errno;
	if (fchmod(fd, new_mode(file.path)) != 0) {
		int error = errno;
		close(fd);
		unlink(name.c_str());
		return error;
	}
	file.fd = fd;
	file.temporary = name;
	return 0;
}

int rename_file(const std::string &from, const std::string &to)
{
	return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void remove_file(const std::string &path)
{
	unlink(path.c_str());
}

bool same_file(int fd, const std::string &path)
{
	struct stat a, b;
	return fstat(fd, &a) == 0 && S_ISREG(a.st_mode) && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
