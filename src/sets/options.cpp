// SPDX-License-Identifier: ISC
// census-sets's options, read by getopt_long (glibc's, or MinGW-w64's
// runtime's on Windows): short ones bundled or not (-rn Species), long
// ones (--name=Species), in any order with the file; the values checked
// here, each with a message that says what to type.
#include "sets/options.h"

#include <cstdint>
#include <getopt.h>
#include <string_view>

#include "sets/messages.h"

const char SETS_HELP[] =
	"usage: census-sets -n NAME-COLUMN [-g GROUP-COLUMN]... [-w COUNT-COLUMN] [-l GROUPS-FILE] [OPTION]... [FILE]\n"
	"       census-sets --list [-e ENCODING] [--missing=TEXT]... [FILE]\n"
	"Writes census's input from a table with a header row (a spreadsheet's CSV export, a tab-separated\n"
	"download) or from a plain list, read from FILE or standard input: a data set for each group.\n"
	"\n"
	"  -n, --name=COLUMN        the names' column, as the header row names it\n"
	"  -g, --group=COLUMN       a column whose values make the data sets; again for their combinations\n"
	"  -w, --count=COLUMN       writes each row's name as many times as this column says\n"
	"  -l, --labels=FILE        writes the groups to FILE, one a line in the order of the data sets\n"
	"  -d, --delimiter=BYTE     the byte between fields (tab for a tab); otherwise found from the header\n"
	"  -e, --encoding=NAME      the table's: utf-8 (the default), cp1252, latin1 or utf-16\n"
	"  -q, --quoted             reads quotes in a tab table, as Excel's tab export writes them\n"
	"  -r, --raw                reads quotes as bytes, whatever the delimiter\n"
	"      --ragged             reads rows with other field counts than the header's as they come\n"
	"      --empty-count=N      reads an empty count as N, 0 to skip its row (otherwise an error)\n"
	"      --missing=TEXT       a cell of TEXT (NA, NULL) has no value, as an empty one; again for more\n"
	"      --list               reads a plain list, one name a line, as one data set\n"
	"  -h, --help               writes this help\n"
	"      --version            writes the version\n";

const char SETS_TRY[] = "Try 'census-sets --help' for the options.";

namespace {

// The codes of the options that have no short form.
enum LongOnly : int { LIST = 256, RAGGED, EMPTY_COUNT, MISSING, VERSION };

constexpr char SHORT_OPTIONS[] = ":n:g:w:l:d:e:qrh"; // ':' first: a missing value is told from an unknown option

constexpr option LONG_OPTIONS[] = {
	{"name", required_argument, nullptr, 'n'},
	{"group", required_argument, nullptr, 'g'},
	{"count", required_argument, nullptr, 'w'},
	{"labels", required_argument, nullptr, 'l'},
	{"delimiter", required_argument, nullptr, 'd'},
	{"encoding", required_argument, nullptr, 'e'},
	{"quoted", no_argument, nullptr, 'q'},
	{"raw", no_argument, nullptr, 'r'},
	{"ragged", no_argument, nullptr, RAGGED},
	{"empty-count", required_argument, nullptr, EMPTY_COUNT},
	{"missing", required_argument, nullptr, MISSING},
	{"list", no_argument, nullptr, LIST},
	{"help", no_argument, nullptr, 'h'},
	{"version", no_argument, nullptr, VERSION},
	{nullptr, 0, nullptr, 0},
};

// The long name of the option of code, or nullptr.
const char *long_name(int code)
{
	for (const option &o : LONG_OPTIONS)
		if (o.name != nullptr && o.val == code)
			return o.name;
	return nullptr;
}

// The option getopt_long just read, as it was typed: a long one by its
// whole name (it may have been typed short of it), a short one by its
// letter, which may stand in a bundle (-rn); an unknown long one as the
// argument has it, before any '='.
std::string typed(char *const *argv, int code)
{
	std::string_view last = optind > 0 ? argv[optind - 1] : "";
	std::string_view word = last.starts_with("--") ? last.substr(2, last.find('=') - 2) : "";
	const char *name = long_name(code);
	if (code == 0)
		return "--" + std::string(word);
	if (name != nullptr && (code >= LIST || (!word.empty() && std::string_view(name).starts_with(word))))
		return std::string("--") + name;
	return std::string("-") + static_cast<char>(code);
}

// A count of 0 or more, up to the most census counts, in decimal digits.
bool whole_number(std::string_view text, uint64_t *n)
{
	if (text.empty())
		return false;
	uint64_t value = 0;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
		auto digit = static_cast<uint64_t>(c - '0');
		if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10)
			return false;
		value = value * 10 + digit;
	}
	*n = value;
	return true;
}

// Sets the option of code to value; false, with *why, for a value it
// does not take.
bool set_option(Options &o, int code, std::string value, const std::string &as_typed, std::string *why)
{
	switch (code) {
	case 'n':
		o.name = value;
		break;
	case 'g':
		o.groups.push_back(value);
		break;
	case 'w':
	case 'l':
		// An empty count column or groups' file, as an unset shell
		// variable gives, would read as none given.
		if (value.empty()) {
			*why = "option " + as_typed + " needs a value";
			return false;
		}
		(code == 'w' ? o.weight : o.groups_file) = value;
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
	case 'q':
		o.quoted = true;
		break;
	case 'r':
		o.raw = true;
		break;
	case RAGGED:
		o.ragged = true;
		break;
	case EMPTY_COUNT: {
		uint64_t n = 0;
		if (!whole_number(value, &n)) {
			*why = as_typed + " takes a whole number of 0 or more, the count an empty one stands for: " + quoted(value);
			return false;
		}
		o.empty_count = n;
		break;
	}
	case MISSING:
		o.missing.push_back(value);
		break;
	case LIST:
		o.list = true;
		break;
	case 'h':
		o.help = true;
		break;
	case VERSION:
		o.version = true;
		break;
	default:
		break;
	}
	return true;
}

// Refuses options that ask for two things at once, or for one without
// what it needs; false, with *why.
bool options_agree(const Options &o, std::string *why)
{
	if (o.list && (!o.name.empty() || !o.groups.empty() || !o.weight.empty() || !o.groups_file.empty() ||
			o.delimiter != '\0' || o.raw || o.quoted || o.ragged || o.empty_count)) {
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
	if (o.empty_count && o.weight.empty()) {
		*why = "--empty-count says what an empty count of -w is, and there is no -w";
		return false;
	}
	if (o.quoted && o.raw) {
		*why = "-q reads quotes, and -r reads them as bytes: which one?";
		return false;
	}
	return true;
}

} // namespace

bool parse_options(const std::vector<std::string> &arguments, Options &o, std::string *why)
{
	// getopt_long takes argv as main has it, and moves the file names to
	// its end; the strings are copies it may point into.
	std::vector<std::string> copies = arguments;
	std::vector<char *> argv{const_cast<char *>("census-sets")};
	for (std::string &a : copies) {
#if defined(_WIN32)
		if (a == "/?") { // cmd.exe's way to ask for help
			o.help = true;
			return true;
		}
#endif
		argv.push_back(a.data());
	}
	argv.push_back(nullptr);
	int argc = static_cast<int>(argv.size() - 1);
	optind = 0; // a fresh parse, also when called again (the tests)
	opterr = 0; // its messages are ours
	for (int code; (code = getopt_long(argc, argv.data(), SHORT_OPTIONS, LONG_OPTIONS, nullptr)) != -1;) {
		// MinGW's getopt_long says ':' of a value given to an option that
		// takes none (--raw=yes), glibc's '?'.
		std::string_view last = optind > 0 ? argv[optind - 1] : "";
		bool valued = last.starts_with("--") && last.find('=') != std::string_view::npos;
		if (code == ':' && !valued) {
			*why = "option " + typed(argv.data(), optopt) + " needs a value";
			return false;
		}
		if (code == ':') {
			*why = "option " + typed(argv.data(), optopt) + " takes no value";
			return false;
		}
		if (code == '?') {
			if (optopt != 0 && long_name(optopt) != nullptr)
				*why = "option " + typed(argv.data(), optopt) + " takes no value";
			else
				*why = "unknown option " + typed(argv.data(), optopt);
			return false;
		}
		if (!set_option(o, code, optarg != nullptr ? optarg : "", typed(argv.data(), code), why))
			return false;
		if (o.help || o.version)
			return true;
	}
	std::vector<std::string> files(argv.begin() + optind, argv.begin() + argc);
	if (files.size() > 1) {
		*why = "one table at a time: " + quoted(files[1]);
		return false;
	}
	if (!files.empty() && files[0] != "-")
		o.file = files[0];
	return options_agree(o, why);
}
