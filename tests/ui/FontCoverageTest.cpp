// Every mark the program shows has a font that draws it. A machine with
// Liberation alone (which satisfies fontconfig, so nothing else is pulled in)
// drew "✗ wrong" as an empty box and the menus in a monospace face; this
// fails there, naming the mark and the font that lacks it.
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/ui/WindowDriver.h"
#include "ui/Unit1.h"

namespace korvel {
namespace {

// Where each character of the program's own text is first found ("ui/Working.cpp:120").
using Marks = std::map<char32_t, std::string>;

// Adds the characters beyond ASCII of every string and character literal of
// a C++ source; comments are left out.
void AddLiteralMarks(const QString& path, const QString& name, Marks& marks) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    int lineNumber = 0;
    bool inBlockComment = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        ++lineNumber;
        QChar quote;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (inBlockComment) {
                if (c == u'*' && i + 1 < line.size() && line[i + 1] == u'/') {
                    inBlockComment = false;
                    ++i;
                }
                continue;
            }
            if (quote.isNull()) {
                if (c == u'/' && i + 1 < line.size() && line[i + 1] == u'/') break;
                if (c == u'/' && i + 1 < line.size() && line[i + 1] == u'*') {
                    inBlockComment = true;
                    ++i;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                }
                continue;
            }
            if (c == u'\\') {
                ++i;
            } else if (c == quote) {
                quote = QChar();
            } else if (c.unicode() >= 0x80) {
                const char32_t code =
                    c.isHighSurrogate() && i + 1 < line.size() ? QChar::surrogateToUcs4(c, line[++i]) : c.unicode();
                marks.emplace(code, (name + ":" + QString::number(lineNumber)).toStdString());
            }
        }
    }
}

// Every character of a text the help window shows.
void AddTextMarks(const QString& path, const QString& name, Marks& marks) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    for (const char32_t code : text.toUcs4()) {
        if (code >= 0x80) marks.emplace(code, name.toStdString());
    }
}

Marks ProgramMarks() {
    Marks marks;
    const QString root = QStringLiteral(KORVEL_SOURCE_DIR);
    // What the windows show: their own words, the text layer's, the
    // engine's names and symbols, the picture's and the survey's captions.
    for (const char* folder : {"ui", "widgets", "help", "picture", "text", "engine", "survey", "surveymap"}) {
        QDirIterator files(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            AddLiteralMarks(path, path.mid(root.size() + 1), marks);
        }
    }
    QDirIterator texts(root + "/help/texts", QDir::Files);
    while (texts.hasNext()) {
        const QString path = texts.next();
        AddTextMarks(path, path.mid(root.size() + 1), marks);
    }
    return marks;
}

std::string Hex(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

class FontCoverage : public testing::ShownTrainer {};

// Every font the windows draw with, the trainer's and its tool windows',
// has the marks the program writes, itself or through a fallback font.
TEST_F(FontCoverage, EveryMarkTheProgramShowsHasAFont) {
    const Marks marks = ProgramMarks();
    // The marks this test exists for are found, or the scan finds nothing.
    for (const char32_t needed : {U'✓', U'✗', U'δ', U'σ', U'₅'}) {
        ASSERT_EQ(marks.count(needed), 1u) << Hex(needed) << " not found in the program's text";
    }
    form->Working1->trigger();
    form->Network1->trigger();
    form->Survey1->trigger();
    QApplication::processEvents();
    QSet<QString> seen;
    std::vector<QFont> fonts{QApplication::font()};
    for (QWidget* widget : QApplication::allWidgets()) fonts.push_back(widget->font());
    for (const QFont& font : fonts) {
        if (seen.contains(font.key())) continue;
        seen.insert(font.key());
        const QFontMetrics metrics(font);
        const std::string family = QFontInfo(font).family().toStdString();
        for (const auto& [code, where] : marks) {
            // Spacing and joiners draw nothing of their own.
            if (QChar::category(code) == QChar::Separator_Space || QChar::category(code) == QChar::Other_Format) {
                continue;
            }
            EXPECT_TRUE(metrics.inFontUcs4(code))
                << "no installed font draws " << QString::fromUcs4(&code, 1).toStdString() << " (" << Hex(code) << ", "
                << where << ") for the font '" << font.family().toStdString() << "', resolved to '" << family
                << "'; DejaVu (Debian package fonts-dejavu-core) has the program's marks";
        }
    }
    EXPECT_GT(seen.size(), 1);
}

}  // namespace
}  // namespace korvel
