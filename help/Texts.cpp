#include "help/Texts.h"

#include <QFile>

#include <stdexcept>

namespace korvel {

namespace {

const char* ResourcePath(HelpText text) {
    switch (text) {
        case HelpText::Credits:
            return ":/help/Credits.txt";
        case HelpText::InnerWorkings:
            return ":/help/InnerWorkings.txt";
        case HelpText::FeedForward:
            return ":/help/FeedForward.txt";
        case HelpText::BackProp:
            return ":/help/BackProp.txt";
        case HelpText::Introduction:
            return ":/help/Introduction.txt";
    }
    throw std::logic_error("unknown help text");
}

}  // namespace

QStringList HelpTextLines(HelpText text) {
    QFile file(ResourcePath(text));
    if (!file.open(QIODevice::ReadOnly)) {
        // The texts are linked into the program; missing means a broken build.
        throw std::logic_error(std::string("help text missing: ") + ResourcePath(text));
    }
    QString all = QString::fromUtf8(file.readAll());
    all.remove(QLatin1Char('\r'));
    // Every stored line ends with a line end, the last one too; splitting
    // leaves one empty piece after it that is not a line.
    QStringList lines = all.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QString HelpTextBody(HelpText text) { return HelpTextLines(text).join(QLatin1Char('\n')); }

}  // namespace korvel
