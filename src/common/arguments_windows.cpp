// SPDX-License-Identifier: ISC
// The arguments on Windows, in a file of their own: shell32, which splits
// the command line, is loaded only by a program that calls for them, and
// census, which takes none, starts without it.
#include "common/system.h"

#include <windows.h>
#include <shellapi.h>

std::vector<std::string> utf8_arguments(int, char **)
{
	int argc = 0;
	wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
	std::vector<std::string> out;
	for (int k = 1; argv != nullptr && k < argc; k++) {
		int n = WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, nullptr, 0, nullptr, nullptr);
		std::string text(static_cast<size_t>(n > 0 ? n : 1), '\0');
		WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, text.data(), n, nullptr, nullptr);
		text.resize(text.size() - 1);
		out.push_back(text);
	}
	LocalFree(argv);
	return out;
}
