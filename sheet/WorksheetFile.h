#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "engine/Words.h"
#include "text/Worksheet.h"

namespace korvel {

enum class WorksheetFormat { Pdf, Html, Markdown };
// "pdf", "html" or "md"; nothing for any other name.
WordTable<WorksheetFormat> WorksheetFormatWords();
std::optional<WorksheetFormat> WorksheetFormatNamed(std::string_view name);
std::string_view WorksheetSuffix(WorksheetFormat format);  // "pdf", "html", "md"

// The network drawn from a record for a sheet's HTML, as PNG bytes: the
// inputs, and the links named in the sheet's notation, without the computed
// nodes' values, which are the sheet's answers; its type comes out at 10 pt
// at the width the HTML shows it.
std::string NetworkDrawingPng(const NetworkState& net, TraceNotation notation);

// Where a file's bytes go as they are made.
using ByteSink = std::function<void(std::string_view bytes)>;
// The sheet of each index, made when its turn comes.
using PageMaker = std::function<WorksheetPage(int index)>;

// Writes `count` sheets, and their key when `key` is given, sheet by sheet:
// each page is made, written into both files and dropped before the next, so
// what is held at once does not grow with the count. A PDF's sheet is laid
// out on A4 in type of 10 pt and more, its blanks boxes 4 cm wide in rows
// of 9 mm, a Cycle on two pages; the network is painted as vectors, once a
// sheet, and played into the sheet and the key alike. Needs a
// QGuiApplication (the offscreen platform will do).
void WriteWorksheets(int count, const PageMaker& make, const WorksheetChoices& choices, WorksheetFormat format,
                     const ByteSink& sheets, const ByteSink* key);

// The whole file of the sheets or their key in a format.
std::string WorksheetBytes(std::vector<WorksheetPage> pages, const WorksheetChoices& choices, WorksheetFormat format);

}  // namespace korvel
