// The .kvl writer and reader on streams, and saving and loading real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "config/Configuration.h"
#include "files/SafeFile.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "tests/config/ConfigTestSupport.h"

namespace korvel {
namespace {

using test::Bits;
using test::Changes;
using test::ExpectState;
using test::ReadText;
using test::TempFolder;
using test::WrittenText;

// A not-a-number is unequal even to itself, so field checks go through Bits() or ExpectState(),
// which compare bit patterns instead of float values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Exactly what the writer gives for a default NetworkState. The save tests expect it as file
// content and the reader tests use it as input, so a changed start value, key, line order or
// number format has to be changed here too. The Bias keys stand for the BiasWeight fields.
const char kStartText[] =
    "LearningRate=0.100000\n"
    "Momentum=0.300000\n"
    "BiasInput=1.000000\n"
    "Weight1=0.603800\n"
    "Weight2=0.312000\n"
    "Weight3=0.214230\n"
    "Weight4=0.852000\n"
    "Weight5=0.333000\n"
    "Weight6=0.987200\n"
    "Bias3=0.230000\n"
    "Bias4=0.983200\n"
    "Bias5=0.132000\n";

// ---------------------------------------------------------------- writer

TEST(WriteConfiguration, StartValuesGiveTheTwelveLinesInOrder) { EXPECT_EQ(WrittenText(NetworkState{}), kStartText); }

// The value is put into LearningRate and the line is the first one written, without its line end.
struct WriteCase {
    const char* name;
    float value;
    const char* line;
};

// LearningRate is the field used because it is written first: the text up to the first line feed
// is then its whole line, and the other eleven lines play no part.
TEST(WriteConfiguration, ValuesAreSixDecimalFixedPoint) {
    const WriteCase cases[] = {
        {"most negative single: every integer digit, 60 characters", -FLT_MAX,
         "LearningRate=-340282346638528859811704183484516925440.000000"},
        {"large value has no exponent", 123456792.0f, "LearningRate=123456792.000000"},
        {"rounds to six decimals", 0.1234567f, "LearningRate=0.123457"},
        {"below half a millionth is zero", 4.9e-7f, "LearningRate=0.000000"},
        {"negative below half a millionth keeps its sign", -4.9e-7f, "LearningRate=-0.000000"},
        {"negative zero", -0.0f, "LearningRate=-0.000000"},
        {"smallest denormal", std::numeric_limits<float>::denorm_min(), "LearningRate=0.000000"},
        {"infinity as to_chars spells it", kInf, "LearningRate=inf"},
        {"minus infinity", -kInf, "LearningRate=-inf"},
        {"not-a-number", kNaN, "LearningRate=nan"},
    };
    for (const WriteCase& c : cases) {
        NetworkState net;
        net.LearningRate = c.value;
        const std::string text = WrittenText(net);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.line) << c.name;
    }
    // 13 characters of "LearningRate=", the minus sign, 39 integer digits, the point and 6
    // decimals make 60. The check reads cases[0], so the -FLT_MAX case has to stay first in the
    // table.
    EXPECT_EQ(std::string(cases[0].line).size(), 60u);
}

// A stream imbued with a comma locale must not turn the point into a comma:
// the file's separator is "." whatever the user's locale.
TEST(WriteConfiguration, IgnoresTheStreamLocale) {
    // Everything a locale can change in a number is changed here: formatted by the stream itself,
    // 1234567 would come out as 1.234.567,000000.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };
    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it with its last copy, so the bare new
    // needs no delete.
    out.imbue(std::locale(std::locale::classic(), new Comma));
    NetworkState net;
    // Seven integer digits, so that thousands grouping would show as well as a changed decimal
    // point.
    net.Weight1 = 1234567.0f;
    WriteConfiguration(out, net);
    // The line feeds on both sides pin the whole line, so a stray character before the key or
    // after the last decimal fails too.
    EXPECT_NE(out.str().find("\nWeight1=1234567.000000\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find(','), std::string::npos) << out.str();
}

// ---------------------------------------------------------------- reader

struct ReadCase {
    // The text is the whole input of one read. An empty list of changes means the read must leave
    // the state at its start values bit for bit, so a refused value may not turn into 0.
    const char* name;
    std::string text;
    Changes changes;  // every other field keeps its start value
};

// The single next above 1. The midpoint between the two is 1 + 2^-24 = 1.000000059604644775390625,
// and the text of the case that expects this value lies 1e-32 above that midpoint, so a single
// rounding must go up. A double cannot hold the last digit, which is how the tie would arise.
const float kHalfwayAboveOne = 1.00000011920928955078125f;  // 1 + 2^-23

std::vector<ReadCase> ReadCases() {
    using N = NetworkState;
    // Some of the numbers sit right at a limit. 3.4028235e38 lies below the midpoint between
    // FLT_MAX and 2^128 (about 3.40282357e38 less a little) and rounds down, while 3.40282357e38
    // lies just above it and is refused. "Weight6=0.5" is 11 bytes, so 65536 - 11 fill characters
    // make a line of exactly 65,536 bytes, its line feed not counted, and 65537 - 11 make one byte
    // too many.
    return {
        // The lines a person writes by hand.
        {"only Momentum", "Momentum=0.9\n", {{&N::Momentum, 0.9f}}},
        {"exponent", "LearningRate=1e-3\n", {{&N::LearningRate, 0.001f}}},
        {"last line without its end", "Momentum=0.9", {{&N::Momentum, 0.9f}}},
        {"CR LF endings", "Momentum=0.9\r\nBias5=0.5\r\n", {{&N::Momentum, 0.9f}, {&N::BiasWeight5, 0.5f}}},
        {"blanks around the name", "  Weight1\t =0.25\n", {{&N::Weight1, 0.25f}}},
        {"spaces and tabs before the value", "Momentum= \t 0.5\n", {{&N::Momentum, 0.5f}}},
        {"comment and other lines ignored",
         "# saved by hand\n\nMomentum 0.1\nMomentum=0.75\n",
         {{&N::Momentum, 0.75f}}},

        // The key is a case-sensitive substring of the name, every key tested.
        {"Weight10 sets Weight1", "Weight10=2\n", {{&N::Weight1, 2.0f}}},
        {"a name holding two keys sets both", "Weight2+Bias4=0.5\n", {{&N::Weight2, 0.5f}, {&N::BiasWeight4, 0.5f}}},
        {"the key may sit inside other text", "my Bias3 value=-1.5\n", {{&N::BiasWeight3, -1.5f}}},
        {"case matters", "momentum=0.9\nMOMENTUM=0.9\n", {}},
        {"a key after the equals sign is no name", "x=1 Momentum\n", {}},
        {"line without an equals sign", "Momentum 0.9\n", {}},
        {"empty name", "=0.9\n", {}},
        {"empty name does not repeat the line before", "Momentum=0.9\n=0.5\n", {{&N::Momentum, 0.9f}}},
        {"value that does not parse keeps the old value", "Momentum=0.9\nBias5=abc\n", {{&N::Momentum, 0.9f}}},
        {"bad value on the first line", "Momentum=abc\n", {}},
        {"second equals sign", "Momentum==0.5\n", {}},

        // The number's syntax.
        {"point and digits", "Momentum=.5\n", {{&N::Momentum, 0.5f}}},
        {"digits and point", "Momentum=5.\n", {{&N::Momentum, 5.0f}}},
        {"plus sign", "Momentum=+.5\n", {{&N::Momentum, 0.5f}}},
        {"point alone", "Momentum=.\n", {}},
        {"sign alone", "Momentum=-\n", {}},
        {"blank after the sign", "Momentum=- 1\n", {}},
        {"nothing after the equals sign", "Momentum=\n", {}},
        {"blank line end is no value", "Momentum=\r\n", {}},
        {"text after the number ignored", "Momentum=0.9abc\n", {{&N::Momentum, 0.9f}}},
        {"a second point ends the number", "Momentum=1.2.3\n", {{&N::Momentum, 1.2f}}},
        {"exponent without digits ends the number", "Momentum=1.5e\n", {{&N::Momentum, 1.5f}}},
        {"signed exponent without digits", "Momentum=1.5e+x\n", {{&N::Momentum, 1.5f}}},
        {"capital exponent", "Momentum=1.5E2\n", {{&N::Momentum, 150.0f}}},
        {"text after the exponent", "Momentum=2e-1x\n", {{&N::Momentum, 0.2f}}},
        {"exponent with many leading zeros", "Momentum=1e0000000000000000000001\n", {{&N::Momentum, 10.0f}}},
        {"negative zero", "Momentum=-0.000000\n", {{&N::Momentum, -0.0f}}},

        // Rounded once, straight to single. Through double this would be a
        // tie and round to 1.
        {"rounded straight to single",
         "Momentum=1.00000005960464477539062500000001\n",
         {{&N::Momentum, kHalfwayAboveOne}}},
        {"largest single", "Momentum=340282346638528859811704183484516925440.000000\n", {{&N::Momentum, FLT_MAX}}},
        {"rounds down to the largest single", "Momentum=3.4028235e38\n", {{&N::Momentum, FLT_MAX}}},
        {"smallest denormal", "Momentum=1.4e-45\n", {{&N::Momentum, std::numeric_limits<float>::denorm_min()}}},
        {"underflow rounds to zero", "Momentum=1e-50\n", {{&N::Momentum, 0.0f}}},
        {"negative underflow rounds to negative zero", "Momentum=-1e-50\n", {{&N::Momentum, -0.0f}}},
        {"far underflow", "Momentum=0.0001e-99999999999999999999\n", {{&N::Momentum, 0.0f}}},

        // Never an infinity or a not-a-number.
        {"beyond the largest single", "Momentum=3.40282357e38\n", {}},
        {"far beyond", "Momentum=-1e99999999999999999999\n", {}},
        {"many integer digits beyond", "Momentum=" + std::string(60, '9') + "\n", {}},
        {"inf", "Momentum=inf\n", {}},
        {"infinity", "Momentum=-infinity\n", {}},
        {"nan", "Momentum=nan\n", {}},
        {"what the writer writes for not-a-number", "Momentum=-nan\n", {}},
        {"hexadecimal", "Momentum=0x1p3\n", {}},
        {"negative hexadecimal", "Momentum=-0X10\n", {}},
        {"a decimal followed by x is still a decimal", "Momentum=0.5x\n", {{&N::Momentum, 0.5f}}},

        // Lines are read whole up to 64 KiB: no 79-character pieces.
        {"a long value is one value", "Momentum=" + std::string(100, '0') + "1\n", {{&N::Momentum, 1.0f}}},
        {"the tail of a long comment is no assignment", "# a=b" + std::string(200, ' ') + "Momentum=0.9\n", {}},
        {"a long name still names its key", std::string(300, '#') + "Weight6=0.5\n", {{&N::Weight6, 0.5f}}},
        {"a line of exactly 64 KiB is read", std::string(65536 - 11, '#') + "Weight6=0.5\n", {{&N::Weight6, 0.5f}}},
        {"a last line of exactly 64 KiB is read", std::string(65536 - 11, '#') + "Weight6=0.5", {{&N::Weight6, 0.5f}}},
        // Longer lines are passed over whole, the lines after them still read.
        {"a line one byte past 64 KiB changes nothing",
         std::string(65537 - 11, '#') + "Weight6=0.5\nMomentum=0.75\n",
         {{&N::Momentum, 0.75f}}},
        {"a long line's key at its start changes nothing either",
         "Weight6=0.5" + std::string(200'000, ' ') + "\r\nBias4=2\n",
         {{&N::BiasWeight4, 2.0f}}},
        {"a last line past 64 KiB without its end",
         "Momentum=0.75\nWeight6=0.5" + std::string(65536, ' '),
         {{&N::Momentum, 0.75f}}},
    };
}

// ReadText() starts each case from a fresh NetworkState, so no case sees what another one set, and
// the case's name is what a failure prints.
TEST(ReadConfiguration, LinesAndTheirEffect) {
    for (const ReadCase& c : ReadCases()) {
        ExpectState(ReadText(c.text), c.changes, c.name);
    }
}

TEST(ReadConfiguration, StartTextSetsEveryKeyedField) {
    NetworkState net;
    // 7 is none of the start values, so a key the reader missed would leave its field at 7 and be
    // named by ExpectState(). The empty change list also covers the 16 fields that have no key:
    // those must be untouched.
    for (const auto& [key, field] : test::KeyedFields()) net.*field = 7.0f;
    std::istringstream in(kStartText);
    ReadConfiguration(in, net);
    ExpectState(net, {}, "start text over sevens");
}

// Save and load round to six decimals; what comes back is exactly the single
// nearest the written text.
TEST(ReadConfiguration, WrittenValuesComeBackRoundedToSixDecimals) {
    // The expected result has its own column because the text in between holds six decimals:
    // 0.1234567 is written as 0.123457 and comes back as 0.123457f, not as the value saved.
    const struct {
        const char* name;
        float value;
        float back;
    } cases[] = {
        {"six decimals kept", 0.603800f, 0.603800f},
        {"seventh decimal rounded", 0.1234567f, 0.123457f},
        {"below half a millionth comes back as zero", 4.9e-7f, 0.0f},
        {"negative below half a millionth comes back as negative zero", -4.9e-7f, -0.0f},
        {"most negative single, the longest line", -FLT_MAX, -FLT_MAX},
        {"largest integer-valued", 16777216.0f, 16777216.0f},
    };
    for (const auto& c : cases) {
        NetworkState net;
        // All twelve keyed fields carry the same value, so each case tests each key's way out and
        // back.
        for (const auto& [key, field] : test::KeyedFields()) net.*field = c.value;
        const NetworkState back = ReadText(WrittenText(net));
        for (const auto& [key, field] : test::KeyedFields()) {
            // Compared as bits, since as floats -0 and 0 are equal and the case that must come
            // back as negative zero would pass with either.
            EXPECT_EQ(Bits(back.*field), Bits(c.back)) << c.name << ", " << key << ": got " << back.*field;
        }
    }
}

// An infinity or a not-a-number cannot be written as a number; loading such a
// file leaves those fields as they were and loads the rest.
TEST(ReadConfiguration, NonFiniteValuesSavedLoadAsNoChange) {
    // The writer spells these two as nan and -inf, which the reader takes for no value. Momentum
    // and Weight3 must therefore still hold their start values in the loaded state.
    NetworkState saved;
    saved.Momentum = kNaN;
    saved.Weight3 = -kInf;
    saved.Weight4 = 0.5f;
    NetworkState net;
    // Differs from both the start value and the saved 0.5, so the final check shows that the line
    // after the two refused ones was really loaded.
    net.Weight4 = 0.25f;
    std::istringstream in(WrittenText(saved));
    ReadConfiguration(in, net);
    ExpectState(net, {{&NetworkState::Weight4, 0.5f}}, "nan and -inf saved");
}

// Hands out its text, then fails the way a disk does: the stream goes bad.
class FailingBuffer : public std::streambuf {
public:
    // The get area points straight into text_, so the text is moved into the member first and the
    // pointers are taken from there, not from the parameter, which is gone after the constructor.
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    // Called once the get area is used up. The istream's input functions catch the exception and
    // set badbit, and as the stream's exception mask is left at its default, nothing is thrown on
    // to the reader. Returning end of file here would look like a normal end of the text.
    int_type underflow() override { throw std::ios_base::failure("read error"); }

private:
    // Has to stay unchanged while the buffer is in use, because the get area refers to its
    // characters.
    std::string text_;
};

TEST(ReadConfiguration, ReadErrorKeepsTheLinesBeforeAndDropsTheCutLine) {
    FailingBuffer buffer("Momentum=0.9\nWeight1=0.5\nBias5=0.2");  // "Bias5=0.25" cut short
    std::istream in(&buffer);
    NetworkState net;
    ReadConfiguration(in, net);
    // The bad state is what separates this from a plain end of text. A last line without its line
    // feed is accepted at a normal end, but here "Bias5=0.2" may be part of a longer number, so
    // Bias5 must keep its start value.
    EXPECT_TRUE(in.bad());
    ExpectState(net, {{&NetworkState::Momentum, 0.9f}, {&NetworkState::Weight1, 0.5f}}, "read error");
}

// ---------------------------------------------------------------- files

std::string Slurp(const std::filesystem::path& path) {
    // Reads through stream buffer iterators, which skip no white space, so the result is the file
    // byte for byte. A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// the caller's next step.
void Spit(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Lists hidden names too, so a temporary file left behind by a save shows up in the comparison.
// Sorted because a directory iterator promises no order.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission
// bits, and drops the file type. stat follows a link, so the result is that of the link's target.
mode_t Permissions(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Turns the outcome into text, so that success and failure are checked with the same comparison:
// "no error" when the save returns, else the message. Just Error is caught; an exception of
// another type goes on and fails the test.
std::string SaveError(const std::filesystem::path& path) {
    try {
        SaveConfigurationFile(path, NetworkState{});
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// Loads into a state that is thrown away; tests that look at the loaded fields call
// LoadConfigurationFile() themselves.
std::string LoadError(const std::filesystem::path& path) {
    NetworkState net;
    try {
        LoadConfigurationFile(path, net);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(ConfigurationFile, SavedStartValuesLoadBackAndLeaveOnlyTheTarget) {
    TempFolder dir;
    const auto path = dir.path / "start.kvl";
    SaveConfigurationFile(path, NetworkState{});
    EXPECT_EQ(Slurp(path), kStartText);
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"start.kvl"});

    NetworkState net;
    // -2 is no start value, so a field the load did not set would stand out.
    for (const auto& [key, field] : test::KeyedFields()) net.*field = -2.0f;
    LoadConfigurationFile(path, net);
    ExpectState(net, {}, "loaded start file");
}

TEST(ConfigurationFile, SaveReplacesALongerFileWhole) {
    TempFolder dir;
    const auto path = dir.path / "old.kvl";
    // More than 5,000 bytes against the 206 of the new text: a save that wrote over the start
    // without cutting the file would leave a tail of # characters.
    Spit(path, std::string(5000, '#') + "\nMomentum=0.5\n");
    SaveConfigurationFile(path, NetworkState{});
    EXPECT_EQ(Slurp(path), kStartText);
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"old.kvl"});
}

TEST(ConfigurationFile, NewFileFollowsTheUmaskAndAReplacedFileKeepsItsPermissions) {
    TempFolder dir;
    // The umask belongs to the whole process, so it is put back right after the save, before a
    // check can fail. With 027, the usual 0666 of a new file becomes 0640.
    const mode_t old = ::umask(027);
    SaveConfigurationFile(dir.path / "new.kvl", NetworkState{});
    ::umask(old);
    EXPECT_EQ(Permissions(dir.path / "new.kvl"), 0640u);

    const auto kept = dir.path / "kept.kvl";
    Spit(kept, "x\n");
    // 0604 is set with chmod, which ignores the umask. A new file under the common umask 022 would
    // get 0644, so the check can tell kept permissions from fresh ones.
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    SaveConfigurationFile(kept, NetworkState{});
    EXPECT_EQ(Permissions(kept), 0604u);
    EXPECT_EQ(Slurp(kept), kStartText);
}

TEST(ConfigurationFile, SaveThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    TempFolder dir;
    std::filesystem::create_directory(dir.path / "real");
    const auto real = dir.path / "real" / "net.kvl";
    Spit(real, "old\n");
    const auto link = dir.path / "link.kvl";
    std::filesystem::create_symlink(real, link);

    SaveConfigurationFile(link, NetworkState{});
    // The link must survive, so the replacing has to happen at the linked file. The listings below
    // then show that neither folder holds a leftover temporary file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Slurp(real), kStartText);
    EXPECT_EQ(Entries(dir.path / "real"), std::vector<std::string>{"net.kvl"});
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"link.kvl", "real"}));

    // A link to nothing has no file to keep: the saved file takes its place.
    const auto dangling = dir.path / "dangling.kvl";
    std::filesystem::create_symlink(dir.path / "gone" / "net.kvl", dangling);
    SaveConfigurationFile(dangling, NetworkState{});
    // symlink_status does not follow links, so a regular file here means that the link itself was
    // replaced, not that its target was created.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dangling)));
    EXPECT_EQ(Slurp(dangling), kStartText);
}

TEST(ConfigurationFile, SaveErrorsNameTheFileAndTheReason) {
    TempFolder dir;
    Spit(dir.path / "plain", "not a folder\n");
    std::filesystem::create_directory(dir.path / "folder.kvl");
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {"missing folder", dir.path / "missing" / "a.kvl", "No such file or directory"},
        {"parent is a regular file", dir.path / "plain" / "a.kvl", "Not a directory"},
        {"target is a folder", dir.path / "folder.kvl", "Is a directory"},
        {"target is a device", "/dev/full", "Not a regular file"},
        {"target is a device through a link", dir.path / "full.kvl", "Not a regular file"},
    };
    // The table holds just the path, so the link can be made after it, but it has to exist before
    // the loop saves to it.
    std::filesystem::create_symlink("/dev/full", dir.path / "full.kvl");
    for (const auto& c : cases) {
        EXPECT_EQ(SaveError(c.path), "Cannot save configuration to '" + c.path.string() + "': " + c.reason) << c.name;
    }
    // After all the refused saves the folder holds what it held before: no "missing" folder was
    // created and no temporary file stayed.
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"folder.kvl", "full.kvl", "plain"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "folder.kvl"));
    // Matters most when the tests run as root, who could replace the device with a regular file by
    // renaming over it.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "full.kvl"));
}

TEST(ConfigurationFile, LoadErrorsNameTheFileAndTheReason) {
    TempFolder dir;
    Spit(dir.path / "plain", "x\n");
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {"missing file", dir.path / "missing.kvl", "No such file or directory"},
        {"parent is a regular file", dir.path / "plain" / "a.kvl", "Not a directory"},
        {"a folder", dir.path, "Is a directory"},
    };
    // A file that cannot be opened is reported as "Cannot open", unlike an error during reading,
    // which has the wording "Cannot read".
    for (const auto& c : cases) {
        EXPECT_EQ(LoadError(c.path), "Cannot open configuration '" + c.path.string() + "': " + c.reason) << c.name;
    }
}

TEST(ConfigurationFile, LoadOfAnUnreadableFileFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "needs a non-root user: permission bits do not stop root";
    TempFolder dir;
    const auto path = dir.path / "secret.kvl";
    Spit(path, "Momentum=0.5\n");
    // With no permission bits the owner cannot open the file either. The scratch folder can still
    // be cleaned up, since removing a file needs rights on its folder, not on the file.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(LoadError(path), "Cannot open configuration '" + path.string() + "': Permission denied");
}

TEST(ConfigurationFile, LoadOfAnythingButARegularFileIsRefused) {
    TempFolder dir;
    const auto silent = dir.path / "silent.kvl";
    const auto unwritten = dir.path / "unwritten.kvl";
    ASSERT_EQ(::mkfifo(silent.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(unwritten.c_str(), 0600), 0);
    // The two pipes would stall a careless load in different places. Opening "unwritten" for
    // reading normally waits for a writer; "silent" has one, so it opens, but a read then waits
    // for data that does not come. The writer needs the pipe to exist, so it is made after mkfifo.
    const test::SilentWriter writer(silent);
    for (const std::filesystem::path& path :
         {std::filesystem::path("/dev/zero"), std::filesystem::path("/dev/null"), unwritten, silent}) {
        EXPECT_EQ(LoadError(path), "Cannot open configuration '" + path.string() + "': Not a regular file");
    }
}

TEST(ConfigurationFile, LoadOfAFileOverOneMebibyteIsRefusedNamingItsSize) {
    TempFolder dir;
    // Exactly the limit loads; the line too long to read is passed over.
    const std::string head = "Momentum=0.5\n";
    const std::string tail = "\nBias5=0.25\n";
    const auto largest = dir.path / "largest.kvl";
    // Fills the file to exactly 1,048,576 bytes: 13 of head, 12 of tail, 9 of "Weight1=9" and
    // 1,048,542 x characters. The middle line is far beyond 64 KiB, so Weight1 keeps its start
    // value, and Bias5 shows that reading went on after it.
    Spit(largest, head + "Weight1=9" + std::string((1 << 20) - head.size() - tail.size() - 9, 'x') + tail);
    ASSERT_EQ(std::filesystem::file_size(largest), 1u << 20);
    NetworkState net;
    LoadConfigurationFile(largest, net);
    ExpectState(net, {{&NetworkState::Momentum, 0.5f}, {&NetworkState::BiasWeight5, 0.25f}}, "largest file");

    const auto larger = dir.path / "larger.kvl";
    // 13 bytes of the first line and 1,048,576 fill characters give the 1,048,589 in the message.
    // The limit is on the file's size, so the valid first line does not help.
    Spit(larger, "Momentum=0.5\n" + std::string(1 << 20, '#'));
    EXPECT_EQ(LoadError(larger), "Cannot open configuration '" + larger.string() +
                                     "': File too large: 1048589 bytes, the limit is 1048576");
}

// ---------------------------------------------------------------- who may save

// Permission bits do not stop root, and CI runs as root: there the save runs
// in a child that has become nobody, in a folder that belongs to nobody. An
// ordinary user saves in this process.
constexpr uid_t kNobody = 65534;

bool Root() { return ::geteuid() == 0; }

// Hands a file or folder to whoever saves in these tests.
void GiveToSaver(const std::filesystem::path& path) {
    // For an ordinary user there is nothing to do: what the test creates already belongs to the
    // one who saves.
    if (Root()) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

// As root, the save runs in a forked child, because giving up root with setuid cannot be undone
// and would spoil the tests that follow. The child sends the result of SaveError() back through a
// pipe, since what it writes to its own memory does not reach the parent.
std::string SaveErrorAsSaver(const std::filesystem::path& path) {
    if (!Root()) return SaveError(path);
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result = "cannot become nobody";
        // The order counts: once setuid has given up root, the process may no longer change its
        // groups. The supplementary groups go first, so that none of root's groups grants access
        // the saver should not have.
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            result = SaveError(path);
        }
        // The child then leaves with _exit, which runs no exit handlers and flushes no inherited
        // stream buffers, so the test program's output is not written twice.
        [[maybe_unused]] const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char chunk[512];
    // Ends when the pipe reports end of file, which takes all write ends being closed; that is why
    // the parent closed its own first. Reading before waitpid also means that the child cannot get
    // stuck on a full pipe while the parent waits for it.
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) > 0;) result.append(chunk, got);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

uid_t OwnerOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

// One setting of folder and file, and what a save must do there. The modes are applied after the
// file is created and given its owner.
struct PermissionCase {
    const char* name;
    mode_t folderMode;
    bool folderOfAnother;  // the folder belongs to root, the saver being nobody
    mode_t fileMode;       // 0: there is no file yet
    bool fileOfAnother;
    const char* reason;  // empty: the save works
};

// GoogleTest finds this by its argument's type and prints the case's name in messages instead of
// the bytes of the struct.
void PrintTo(const PermissionCase& c, std::ostream* out) { *out << c.name; }

class SaveByPermission : public ::testing::TestWithParam<PermissionCase> {};

// A save does what opening the file for writing would do: it is refused where
// that open would be refused, before anything is written, and it works where
// that open would work, even when no new file can be made beside it.
TEST_P(SaveByPermission, DoesWhatOpeningTheFileForWritingWouldDo) {
    const PermissionCase& c = GetParam();
    // An ordinary user cannot give files away, so the cases with a second owner can be set up by
    // root alone.
    if ((c.folderOfAnother || c.fileOfAnother) && !Root()) {
        GTEST_SKIP() << "needs root: the file or folder must belong to another user than the one saving";
    }
    TempFolder dir;
    // mkdtemp makes the folder with mode 0700. Without this, nobody could not pass through it, and
    // each save would be refused for the wrong reason.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    const auto folder = dir.path / "folder";
    const auto path = folder / "net.kvl";
    std::filesystem::create_directory(folder);
    if (!c.folderOfAnother) GiveToSaver(folder);
    const std::string old = "Momentum=0.5\n";
    if (c.fileMode != 0) {
        Spit(path, old);
        if (!c.fileOfAnother) GiveToSaver(path);
        // Set after the text is written and the owner is changed: with 0444 in place, an ordinary
        // user could no longer write the old text.
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    }
    const uid_t owner = c.fileMode != 0 ? OwnerOf(path) : 0;
    // Comes last of the preparations, as a folder with mode 0555 would not let an ordinary user
    // create the file in it.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    const std::string message = SaveErrorAsSaver(path);

    ::chmod(folder.c_str(), 0755);
    if (*c.reason) {
        EXPECT_EQ(message, "Cannot save configuration to '" + path.string() + "': " + c.reason);
        if (c.fileMode != 0) {
            // A refused save must leave the old text whole, not cut or partly written.
            EXPECT_EQ(Slurp(path), old);
        }
    } else {
        EXPECT_EQ(message, "no error");
        EXPECT_EQ(Slurp(path), kStartText);
    }
    const std::vector<std::string> onlyTheFile{"net.kvl"};
    // The expected listing follows from whether a file was there before. The one case without a
    // file is a refused one; a case in which a new file is saved successfully would need a
    // different expectation here.
    EXPECT_EQ(Entries(folder), c.fileMode != 0 ? onlyTheFile : std::vector<std::string>{});
    if (c.fileMode != 0) {
        // Holds for refused and successful saves alike. A file put in place by a saver who is not
        // its owner would show up here with another owner.
        EXPECT_EQ(Permissions(path), c.fileMode);
        EXPECT_EQ(OwnerOf(path), owner);
    }
}

// In the first two cases the folder would allow the file to be replaced, yet the file's own mode
// refuses writing, so the save must fail. In the last, the sticky bit lets the saver create files
// but not rename over another user's, which leaves writing into the file itself. The names become
// part of the test names, where GoogleTest takes letters, digits and underscores, so they hold no
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Saver, SaveByPermission,
    ::testing::Values(PermissionCase{"ReadOnlyFile", 0755, false, 0444, false, "Permission denied"},
                      PermissionCase{"AnotherUsersFileInTheSaversFolder", 0755, false, 0644, true, "Permission denied"},
                      PermissionCase{"NewFileInAReadOnlyFolder", 0555, false, 0, false, "Permission denied"},
                      PermissionCase{"WritableFileInAReadOnlyFolder", 0555, false, 0644, false, ""},
                      PermissionCase{"AnotherUsersWritableFileInAnotherUsersStickyFolder", 01777, true, 0666, true,
                                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The longest path the system takes, 4,095 bytes, leaves no room for a
// temporary name longer than the file's own beside it.
TEST(ConfigurationFile, TheLongestPathSavesAsNewFileAndOverItself) {
    TempFolder dir;
    const std::string name = "net.kvl";
    std::string folder = dir.path.string();
    // Counts the bytes still to be added as folders, after taking off the final slash and the
    // file's name. Each round adds one slash and part - 1 letters, which keeps names below the
    // usual limit of 255 bytes.
    for (std::size_t left = 4095 - 1 - name.size() - folder.size(); left > 0;) {
        std::size_t part = std::min<std::size_t>(left, 201);  // "/" and a name of at most 200
        // A remainder of 1 would be a slash with no name after it. With 202 left, part drops from
        // 201 to 200, and the last round adds the remaining 2 as "/d".
        if (left - part == 1) --part;
        folder.push_back('/');
        folder.append(part - 1, 'd');
        left -= part;
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder + "/" + name;
    ASSERT_EQ(path.string().size(), 4095u);

    EXPECT_EQ(SaveError(path), "no error") << "as a new file";
    EXPECT_EQ(Slurp(path), kStartText);
    NetworkState changed;
    // Makes the second text differ from the first, so the comparison after the second save cannot
    // pass on the old content.
    changed.Weight5 = -2.5f;
    SaveConfigurationFile(path, changed);
    EXPECT_EQ(Slurp(path), WrittenText(changed)) << "over itself";
    EXPECT_EQ(Entries(folder), std::vector<std::string>{name});
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Saved to a path of an open descriptor, the configuration goes through it
// (here into a pipe), and nothing is made or replaced beside it.
TEST(DescriptorPath, ASaveToADescriptorIsWrittenThroughIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Unlike /dev/full, which is refused as no regular file, a path that names an open descriptor
    // is written to. Nothing reads the pipe yet, but the 206 bytes fit into its buffer, so the
    // save does not block.
    SaveConfigurationFile("/dev/fd/" + std::to_string(ends[1]), NetworkState{});
    ::close(ends[1]);
    std::string got;
    char chunk[512];
    // Reads to end of file, which comes because the test's write end was closed just before; with
    // it open, the last read would wait forever.
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(got, test::WrittenText(NetworkState{}));
}

}  // namespace
}  // namespace korvel
