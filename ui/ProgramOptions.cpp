/*
 * Turns the program's arguments into one of three outcomes: a text printed with an exit status, a
 * usage error, or nothing, which lets start-up continue. AnswerCommandLine copies the arguments
 * into Qt strings and registers korvel's two options and the toolkit's own with one parser. It
 * then tests in a fixed order: parse errors, stray arguments, help, version. Texts go through
 * Print, whose result decides between status 0 and 1 for help and version.
 */
#include "ui/ProgramOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace korvel {

namespace {

// The options the Qt toolkit reads itself from a program's command line
// (QGuiApplication, QApplication and the xcb platform), which the
// application object takes out of the arguments later. They are accepted
// here and not shown in the help.
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qmljsdebugger",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "session",
                                       "display",
                                       "geometry",
                                       "title",
                                       "name",
                                       "style",
                                       "stylesheet",
                                       "visual",
                                       "ncols",
                                       "cmap",
                                       "im",
                                       "inputstyle",
                                       "qwindowscreen",
                                       "fontengine"};
// These take no value, unlike the table above. A name in the wrong table would either swallow the
// next argument or leave its value behind as a stray one.
const char* const kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};

// Written by hand and not built from the parser, so an option added in AnswerCommandLine needs its
// own line here.
QString HelpText() {
    return QStringLiteral(
        "Usage: korvel [OPTION]...\n"
        "Opens the Korvel trainer: one small neural network with two inputs, two hidden\n"
        "nodes and one output, which you train by back-propagation and watch learn XOR.\n"
        "\n"
        "Options:\n"
        "  -h, --help     print this help and exit\n"
        "  -v, --version  print the version and exit\n"
        "\n"
        "The options of the Qt toolkit apply as well, for example -platform offscreen,\n"
        "-style NAME or -reverse. The companion command-line tool is korvel-lab.\n");
}

// The flush is part of the test: a short text may sit in the stream's buffer, and a full disk or
// closed pipe then shows up only when it is written out.
bool Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The parser takes the first entry for the program's name and skips it, so the list needs one
    // even when argc is 0.
    if (arguments.isEmpty()) arguments << QStringLiteral("korvel");

    QCommandLineParser parser;
    // Qt's own options are words after one dash: -platform is not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtValueOptions) {
        // The value name makes the option take a value. Without it, "offscreen" in "-platform
        // offscreen" would be left as a positional argument and end the program with status 2.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // parse() only reports a failure, where the parser's process() would print and exit by itself
    // and needs the application object. Since this test comes first, "--help --bogus" is a usage
    // error and prints no help.
    if (!parser.parse(arguments)) {
        Print(err, QStringLiteral("korvel: %1\nTry 'korvel --help'.\n").arg(parser.errorText()));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Print(err, QStringLiteral("korvel: unexpected argument '%1'\nTry 'korvel --help'.\n")
                       .arg(parser.positionalArguments().constFirst()));
        return 2;
    }
    // Help wins when both options are given. Status 1 means the text could not be written in full.
    if (parser.isSet(help)) return Print(out, HelpText()) ? 0 : 1;
    if (parser.isSet(version)) return Print(out, QStringLiteral("korvel " KORVEL_VERSION "\n")) ? 0 : 1;
    return std::nullopt;
}

}  // namespace korvel
