// SPDX-License-Identifier: ISC
// The delimiter of a table not given one, detected from its header row, as
// spreadsheets' exports differ by locale (',' or ';') and by program.
#ifndef CENSUS_SETS_DELIMITER_H
#define CENSUS_SETS_DELIMITER_H

#include "sets/block.h"

// The one of ',', ';', tab and '|' that the header row holds most often
// outside quotes, the earlier on a tie, ',' when it holds none. Reads on
// until the block holds the whole header, and takes nothing from it.
char find_delimiter(Table &table);

// The delimiter that Excel's "sep=X" first line gives, and the line passed
// over, though it still counts as the file's line; '\0' when the table
// does not begin with one.
char excel_separator(Table &table);

#endif
