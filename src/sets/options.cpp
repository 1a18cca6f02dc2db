// SPDX-License-Identifier: ISC
// census-sets's options, in getopt's forms (-n NAME, -nNAME, --) with
// the values checked here, each with a message that says what to type.
#include "sets/options.h"

#include <string_view>

#include "sets/messages.h"

const char SETS_USAGE[] =
	"usage: census-sets -n NAME-COLUMN [-g GROUP-COLUMN]... [-w COUNT-COLUMN] [-l GROUPS-FILE]\n"
	"                   [-d DELIMITER] [-e ENCODING] [-r] [FILE]\n"
	"       census-sets --list [-e ENCODING] [FILE]";

namespace {

// The names of the options that take a value.
constexpr std::string_view OPTIONS_WITH_VALUE = "ngwlde";

} // namespace

bool parse_options(const std::vector<std::string> &arguments, Options &o, std::string *why)
{
	bool files_only = false;
	std::vector<std::string> files;
	for (size_t k = 0; k < arguments.size(); k++) {
		const std::string &a = arguments[k];
		if (files_only || a == "-" || a.size() < 2 || a[0] != '-') {
			files.push_back(a);
			continue;
		}
		if (a == "--") {
			files_only = true;
			continue;
		}
		if (a == "--help" || a == "-h") {
			o.help = true;
			return true;
		}
		if (a == "--list") {
			o.list = true;
			continue;
		}
		if (a == "-r") {
			o.raw = true;
			continue;
		}
		char option = a[1];
		if (a[0] != '-' || OPTIONS_WITH_VALUE.find(option) == std::string_view::npos || option == '-') {
			*why = "unknown option " + a;
			return false;
		}
		std::string value;
		bool given = true;
		if (a.size() > 2)
			value = a.substr(2);
		else if (k + 1 < arguments.size())
			value = arguments[++k];
		else
			given = false;
		// An empty count column or groups' file would read as none given.
		if (!given || (value.empty() && (option == 'w' || option == 'l'))) {
			*why = std::string("option -") + option + " needs a value";
			return false;
		}
		switch (option) {
		case 'n':
			o.name = value;
			break;
		case 'g':
			o.groups.push_back(value);
			break;
		case 'w':
			o.weight = value;
			break;
		case 'l':
			o.groups_file = value;
			break;
		case 'd':
			if (value == "tab" || value == "\\t")
				value = "\t";
			if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n') {
				*why = "the delimiter is one byte, not a quote or a line break (-d tab for a tab): " + quoted(value);
				return false;
			}
			o.delimiter = value[0];
			break;
		case 'e':
			if (!encoding_named(value, &o.encoding)) {
				*why = "unknown encoding " + quoted(value) + ": utf-8, cp1252 (Windows-1252), latin1 (ISO-8859-1) or utf-16";
				return false;
			}
			break;
		default:
			break;
		}
	}
	if (files.size() > 1) {
		*why = "one table at a time: " + quoted(files[1]);
		return false;
	}
	if (!files.empty() && files[0] != "-")
		o.file = files[0];
	if (o.list && (!o.name.empty() || !o.groups.empty() || !o.weight.empty() || !o.groups_file.empty() ||
			o.delimiter != '\0' || o.raw)) {
		*why = "--list takes a plain list, one name a line: no columns";
		return false;
	}
	if (!o.list && o.name.empty()) {
		*why = "which column holds the names? -n NAME-COLUMN, as the header row names it";
		return false;
	}
	if (!o.groups_file.empty() && o.groups.empty()) {
		*why = "-l writes the groups of -g, and there are none";
		return false;
	}
	return true;
}
