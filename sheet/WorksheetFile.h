#pragma once

#include <filesystem>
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

// The network drawn from a record, as PNG bytes: the inputs and the weights,
// without the computed nodes' values, which are the sheet's answers.
std::string NetworkDrawingPng(const NetworkState& net);

// The HTML printed through Qt's text layout to a PDF of A4 pages; a sheet's
// heading that asks for a new page starts one. Needs a QGuiApplication (the
// offscreen platform will do).
std::string PdfFromHtml(const std::string& html, std::string_view title);

// The whole file of the sheets or their key in a format; the drawings are
// made here for the formats that show them.
std::string WorksheetBytes(std::vector<WorksheetPage> pages, const WorksheetChoices& choices, WorksheetFormat format);

}  // namespace korvel
