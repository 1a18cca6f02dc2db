// SPDX-License-Identifier: ISC
// A file replaced whole on Windows: a new file beside it, then
// MoveFileExW with MOVEFILE_REPLACE_EXISTING, which replaces the old one.
#include "common/replacing.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "common/system.h"
#include "common/system_common.h"

namespace {

// The folder of path, for a new file beside it.
std::string folder_of(const std::string &path)
{
	size_t cut = path.find_last_of("/\\:");
	if (cut == std::string::npos)
		return ".";
	if (path[cut] == ':' || cut == 0)
		return path.substr(0, cut + 1);
	return path.substr(0, cut);
}

// The errno for the system's last error, as far as the runtime maps them.
int last_errno()
{
	switch (GetLastError()) {
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
		return ENOENT;
	case ERROR_ACCESS_DENIED:
	case ERROR_SHARING_VIOLATION:
		return EACCES;
	case ERROR_DISK_FULL:
		return ENOSPC;
	default:
		return EIO;
	}
}

} // namespace

int prepare_replacement(const std::string &path, Replacement *file)
{
	file->path = path;
	file->owned = true;
	DWORD attributes = GetFileAttributesW(wide(path).c_str());
	if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
		return EISDIR;
	// Opened whatever the attributes say, as NUL and CON are devices
	// that may have none.
	int fd = _wopen(wide(path).c_str(), _O_WRONLY | _O_BINARY);
	if (fd < 0 && errno != ENOENT)
		return errno;
	if (fd >= 0) {
		auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
		bool link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
		file->in_place = GetFileType(handle) != FILE_TYPE_DISK || link;
		if (file->in_place) {
			file->fd = fd;
			return 0;
		}
		_close(fd);
		return 0;
	}
	file->in_place = false;
	DWORD folder = GetFileAttributesW(wide(folder_of(path)).c_str());
	if (folder == INVALID_FILE_ATTRIBUTES)
		return last_errno();
	return (folder & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int open_replacement(Replacement &file)
{
	if (file.in_place) {
		auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd)); // NOLINT(performance-no-int-to-ptr)
		if (GetFileType(handle) == FILE_TYPE_DISK && _chsize_s(file.fd, 0) != 0)
			return errno;
		return 0;
	}
	// A name no other run takes: O_EXCL refuses one that is there.
	for (int tries = 0; tries < 100; tries++) {
		char suffix[32];
		std::snprintf(suffix, sizeof suffix, ".census-sets-%08x", static_cast<unsigned>(fresh_seed()));
		std::string name = file.path + suffix;
		int fd = _wopen(wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
		if (fd >= 0) {
			file.fd = fd;
			file.temporary = name;
			return 0;
		}
		if (errno != EEXIST)
			return errno;
	}
	return EEXIST;
}

int rename_file(const std::string &from, const std::string &to)
{
	return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : last_errno();
}

void remove_file(const std::string &path)
{
	_wunlink(wide(path).c_str());
}

namespace {

// A file's volume and id: FileIdInfo's 128-bit id where the system has it
// (Windows 8 on), which wine fills too, else the 64-bit index; false when
// neither is known (all zero, as wine's index is).
bool file_id(HANDLE handle, uint64_t id[3])
{
	FILE_ID_INFO info{};
	if (GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info) != 0) {
		id[0] = info.VolumeSerialNumber;
		std::memcpy(id + 1, info.FileId.Identifier, sizeof info.FileId.Identifier);
	} else {
		BY_HANDLE_FILE_INFORMATION old{};
		if (GetFileInformationByHandle(handle, &old) == 0)
			return false;
		id[0] = old.dwVolumeSerialNumber;
		id[1] = uint64_t{old.nFileIndexHigh} << 32 | old.nFileIndexLow;
		id[2] = 0;
	}
	return id[1] != 0 || id[2] != 0;
}

} // namespace

bool same_file(int fd, const std::string &path)
{
	auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
	if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
		return false;
	HANDLE other = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
		OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (other == INVALID_HANDLE_VALUE)
		return false;
	uint64_t a[3], b[3];
	bool same = file_id(handle, a) && file_id(other, b) && std::memcmp(a, b, sizeof a) == 0;
	CloseHandle(other);
	return same;
}
