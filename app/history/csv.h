#pragma once
// Sessions as CSV text for pasting into a spreadsheet: a header line, ";"
// between fields, text fields in double quotes (inner quotes doubled),
// decimal comma, a line feed after every line, no byte-order mark.

#include "relay/records.h"

#include <QString>

#include <vector>

QString sessionsCsv(const std::vector<SessionRecord>& sessions);
