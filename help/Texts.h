#pragma once

#include <QStringList>

namespace korvel {

// The fixed texts of the help window. Each is kept as a plain text file
// under help/texts/, one stored line a line, and compiled in as a resource.
enum class HelpText {
    Credits,        // Memo1
    InnerWorkings,  // Memo2
    FeedForward,    // RichEdit1
    BackProp,       // RichEdit2
    Introduction,   // RichEdit3
};

// The text's stored lines, without line ends. Empty lines at the end count:
// they are part of what the view shows.
QStringList HelpTextLines(HelpText text);

// The lines joined with hard breaks, as a text view takes them.
QString HelpTextBody(HelpText text);

}  // namespace korvel
