// SPDX-License-Identifier: ISC
// A file written whole once a program has all it will hold: a new file
// beside it, renamed into its place, so that a run that fails leaves the
// old one as it was and a reader finds the old bytes or the new, never a
// part; census-sets's groups' file.
#ifndef CENSUS_REPLACING_H
#define CENSUS_REPLACING_H

#include <string>

// The file at path and how it is being written. A regular file, or none
// yet, is written to temporary and renamed onto path; anything else (a
// device, a pipe, a symbolic link) is opened at the start and written in
// place, as renaming would put a file where the device or link was. fd
// is open from open_replacement to commit_replacement or
// abandon_replacement; owned says whether they close it, so that a
// caller's descriptor (a test's) can stand for the file.
struct Replacement {
	std::string path;
	int fd = -1;
	bool owned = false;
	bool in_place = true;
	std::string temporary;
};

// A caller's descriptor as the file, written in place and left open.
inline Replacement replacement_of(int fd)
{
	Replacement file;
	file.fd = fd;
	return file;
}

// Checks at the start that path can be written, so that a wrong folder
// fails before a gigabyte is read: its folder for a new file, the file
// itself, opened here, otherwise. 0, or the errno of the failure.
int prepare_replacement(const std::string &path, Replacement *file);

// Opens the file to be written: a new one beside path, or the file in
// place, emptied. 0, or an errno, with nothing left behind.
int open_replacement(Replacement &file);

// Closes the file and renames the new one onto path. 0, or an errno, the
// new one then removed and path as it was.
int commit_replacement(Replacement &file);

// Closes the file and removes the new one, after a failure.
void abandon_replacement(Replacement &file);

// The platform's part: renames from onto to, replacing it, 0 or an errno;
// removes the file at path, if it can.
int rename_file(const std::string &from, const std::string &to);
void remove_file(const std::string &path);

// Whether fd is a file on disk and path names it too (its device and
// inode, or on Windows its volume and file index); false when path names
// none, or fd is a pipe or a device, which a path may name (/dev/null).
bool same_file(int fd, const std::string &path);

#endif
