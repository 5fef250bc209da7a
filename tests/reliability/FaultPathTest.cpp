// Every fault a learner can provoke, driven through the real trainer window
// the way a person does it (focus, typing, Tab, clicks, shortcuts): a command
// whose arithmetic fails, a field beyond the number range, a save that cannot
// be done and a file that cannot be loaded. Each case ends with the error box
// saying what went wrong, the state left as the failure left it, and the
// window still taking input.
#include <algorithm>
#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/reliability/TrainerFixture.h"
#include "ui/FieldEdit.h"
#include "text/FieldNumber.h"
#include "ui/Frame.h"
#include "ui/TrainerRecord.h"
#include "ui/ProgressBar.h"
#include "ui/Unit1.h"
#include "widgets/PerformanceGraph.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

bool SameState(const NetworkState& a, const NetworkState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class FaultPath : public TrainerFixture<> {
protected:
    void SetUp() override {
        // A parameterised test's name holds a '/' ("Case/3"); kept, it would
        // make a folder inside a folder, and only the inner one be removed.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '.');
        folder_ = fs::temp_directory_path() / ("korvel-faults-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        TrainerFixture::SetUp();
    }

    void TearDown() override {
        TrainerFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void Shortcut(Qt::Key key) { QTest::keyClick(window_, key, Qt::ControlModifier); }

    std::vector<FieldEdit*> Fields() const {
        TForm1& w = *window_;
        return {w.W13,
                w.W23,
                w.W14,
                w.W24,
                w.W35,
                w.W45,
                w.IN1,
                w.IN2,
                w.OUT3,
                w.OUT4,
                w.OUT5,
                w.LearningRateEB,
                w.ExpectedOutputEB,
                w.MomentumEB,
                w.ThresOutEB,
                w.BW3EB,
                w.BW4EB,
                w.BW5EB,
                w.BiasInputEB};
    }

    QStringList Texts() const {
        QStringList texts;
        for (FieldEdit* field : Fields()) texts << field->text();
        return texts;
    }

    void ExpectOneError(const QString& text) {
        ASSERT_EQ(errors_.size(), 1u) << errors_.join(" | ").toStdString();
        EXPECT_EQ(errors_.front(), text);
        EXPECT_EQ(captions_.front(), ApplicationTitle());
    }

    fs::path folder_;
};

// --- A command whose arithmetic fails --------------------------------------

struct CommandFault {
    const char* name;
    FieldEdit* TForm1::*field;
    const char* text;
    QPushButton* TForm1::*button;
    const char* message;
    bool trainAfter;  // a training run afterwards must train normally
};

// The same command on a copy of the network, straight through the engine:
// where it stops, with what it stored, is what the window must be left with.
NetworkState Replayed(NetworkState net, QPushButton* TForm1::*button, std::uint32_t seed) {
    struct Quiet : TrainingListener {
        void Report(const TrainingReport&) override {}
        void Finished() override {}
    } quiet;
    Random random;
    random.Seed(seed);
    try {
        if (button == &TForm1::DoIt) {
            TrainXor(net, random, quiet);
        } else {
            korvel::Cycle(net, [](int) {});
        }
    } catch (const Error&) {}
    return net;
}

// Names the case in test names and failures instead of dumping its bytes.
void PrintTo(const CommandFault& c, std::ostream* out) { *out << c.name; }

class CommandFaults : public FaultPath, public ::testing::WithParamInterface<CommandFault> {};

TEST_P(CommandFaults, StopWhereTheyFailAndLeaveTheFieldsAsTheyWere) {
    const CommandFault& c = GetParam();
    Enter(window_->*c.field, QString::fromLatin1(c.text));
    ASSERT_TRUE(errors_.empty());
    constexpr std::uint32_t seed = 20240229;
    RandomGenerator.Seed(seed);
    const NetworkState expected = Replayed(Network, c.button, seed);
    // A finished run empties the bar; a bar left as it was shows that
    // Finished() never came.
    window_->ProgressBar1->setValue(777);
    const QStringList shown = Texts();
    const NetworkState before = Network;

    Click(window_->*c.button);

    ExpectOneError(QString::fromLatin1(c.message));
    EXPECT_TRUE(SameState(Network, expected)) << "the command did not stop where the engine stops";
    EXPECT_FALSE(SameState(Network, before)) << "the failing command changed nothing before failing";
    EXPECT_EQ(Texts(), shown) << "the fields were refreshed after the error";
    EXPECT_EQ(window_->ProgressBar1->value(), 777);
    ExpectTakesInput();

    if (c.trainAfter) {
        errors_.clear();
        Click(window_->DoIt);
        EXPECT_TRUE(errors_.empty()) << errors_.join(" | ").toStdString();
        EXPECT_EQ(window_->ProgressBar1->value(), 0);  // the run finished
        // Each sample copies its row into the expected output.
        EXPECT_TRUE(Network.ExpectedOutput == 0.0f || Network.ExpectedOutput == 1.0f);
        const QString expectedShown = window_->ExpectedOutputEB->text();
        EXPECT_TRUE(expectedShown == "0" || expectedShown == "1") << expectedShown.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, CommandFaults,
    ::testing::Values(CommandFault{"LearningRate1e30ThenCycle", &TForm1::LearningRateEB, "1e30", &TForm1::Cycle,
                                   "Floating point overflow.", false},
                      CommandFault{"Momentum1e38ThenTrainXor", &TForm1::MomentumEB, "1e38", &TForm1::DoIt,
                                   "Floating point overflow.", false},
                      // The squared error 1e20 fits a single, but the point 200 times it is
                      // past the 64-bit range of the conversion.
                      CommandFault{"ExpectedOutput1e10ThenCycle", &TForm1::ExpectedOutputEB, "1e10", &TForm1::Cycle,
                                   "Invalid floating point operation.", true},
                      // Here the squared error itself is past the single range.
                      CommandFault{"ExpectedOutput1e20ThenCycle", &TForm1::ExpectedOutputEB, "1e20", &TForm1::Cycle,
                                   "Floating point overflow.", true},
                      // The point fits 64 bits but not the graph's 32-bit values.
                      CommandFault{"ExpectedOutput3278ThenCycle", &TForm1::ExpectedOutputEB, "3278", &TForm1::Cycle,
                                   "Invalid floating point operation.", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultPath, AFailedCycleStillAddsThePointItComputedBeforeBackProp) {
    // The point is handed over between the two passes, so a back-propagation
    // that overflows comes after the graph has its point.
    Enter(window_->LearningRateEB, QStringLiteral("1e30"));
    const QImage before = window_->PerformanceGraph1->grab().toImage();
    Click(window_->Cycle);
    ExpectOneError(QStringLiteral("Floating point overflow."));
    EXPECT_NE(window_->PerformanceGraph1->grab().toImage(), before);
}

TEST_F(FaultPath, AnErrorPointJustInsideThirtyTwoBitsGoesOnTheGraph) {
    // 200 x (3277 - 0.738)^2 is about 2.1468e9, just below 2^31.
    Enter(window_->ExpectedOutputEB, QStringLiteral("3277"));
    const QImage before = window_->PerformanceGraph1->grab().toImage();
    for (int i = 0; i < 3; ++i) Click(window_->Cycle);
    EXPECT_TRUE(errors_.empty()) << errors_.join(" | ").toStdString();
    EXPECT_NE(window_->PerformanceGraph1->grab().toImage(), before);
    ExpectTakesInput();
}

// --- A field beyond the number range ---------------------------------------

struct FieldFault {
    const char* name;
    FieldEdit* TForm1::*field;
    float NetworkState::*value;
    const char* text;
    const char* message;  // empty: reverts silently
};

void PrintTo(const FieldFault& c, std::ostream* out) { *out << c.name; }

class FieldFaults : public FaultPath, public ::testing::WithParamInterface<FieldFault> {};

TEST_P(FieldFaults, BeyondDoubleShowTheOverflowBeyondSingleRevert) {
    const FieldFault& c = GetParam();
    FieldEdit* field = window_->*c.field;
    const float before = Network.*c.value;
    const QString shownBefore = field->text();

    Enter(field, QString::fromLatin1(c.text));

    EXPECT_EQ(Network.*c.value, before);
    if (*c.message) {
        ExpectOneError(QString::fromLatin1(c.message));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.text)) << "the field should keep the typed text";
    } else {
        EXPECT_TRUE(errors_.empty()) << errors_.join(" | ").toStdString();
        EXPECT_EQ(field->text(), shownBefore);
    }
    ExpectTakesInput();
}

INSTANTIATE_TEST_SUITE_P(
    Window, FieldFaults,
    ::testing::Values(FieldFault{"Weight1e309", &TForm1::W13, &NetworkState::Weight1, "1e309",
                                 "Floating point overflow."},
                      FieldFault{"LearningRateMinus1e309", &TForm1::LearningRateEB, &NetworkState::LearningRate,
                                 "-1e309", "Floating point overflow."},
                      FieldFault{"BiasInput1e4932", &TForm1::BiasInputEB, &NetworkState::BiasInput, "1E4932",
                                 "Floating point overflow."},
                      FieldFault{"Weight1e39", &TForm1::W13, &NetworkState::Weight1, "1e39", ""},
                      FieldFault{"InputMinus1e39", &TForm1::IN1, &NetworkState::Input1, "-1e39", ""},
                      FieldFault{"MomentumBeyondExtended", &TForm1::MomentumEB, &NetworkState::Momentum, "2E4932", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A save that cannot be done ---------------------------------------------

// Limits the size of every file this process writes, so a save fails with
// "File too large" whatever the permissions, also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

const std::string kExisting = "LearningRate=0.500000\nMomentum=0.900000\n# kept\n";

TEST_F(FaultPath, SavingOntoAFullDeviceNamesTheFileAndKeepsTheDevice) {
    chosen_ = QStringLiteral("/dev/full");
    Shortcut(Qt::Key_S);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_.front().contains("/dev/full")) << errors_.front().toStdString();
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the save replaced the device";
    ExpectTakesInput();
}

struct SaveFault {
    const char* name;
    // Prepares the folder and gives the path to save to.
    std::function<fs::path(const fs::path& folder)> target;
    const char* reason;
    bool existing;  // the target holds kExisting before the save
};

void PrintTo(const SaveFault& c, std::ostream* out) { *out << c.name; }

class SaveFaults : public FaultPath, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveFaults, NameTheFileAndTheReasonAndLoseNothing) {
    const SaveFault& c = GetParam();
    const fs::path target = c.target(folder_);
    if (c.existing) WriteBytes(target, kExisting);
    const auto before = Listing(folder_);
    chosen_ = QString::fromStdString(target.string());

    Shortcut(Qt::Key_S);

    ASSERT_EQ(errors_.size(), 1u) << "the failed save was not reported";
    EXPECT_TRUE(errors_.front().contains(chosen_)) << errors_.front().toStdString();
    EXPECT_TRUE(errors_.front().contains(QString::fromLatin1(c.reason))) << errors_.front().toStdString();
    if (c.existing) {
        EXPECT_EQ(ReadBytes(target), kExisting);
    }
    EXPECT_EQ(Listing(folder_), before) << "the failed save left a file behind";
    ExpectTakesInput();
}

INSTANTIATE_TEST_SUITE_P(
    Window, SaveFaults,
    ::testing::Values(SaveFault{"UnderARegularFile",
                                [](const fs::path& f) {
                                    WriteBytes(f / "plain.txt", "x");
                                    return f / "plain.txt" / "net.kvl";
                                },
                                "Not a directory", false},
                      SaveFault{"IntoAMissingFolder", [](const fs::path& f) { return f / "missing" / "net.kvl"; },
                                "No such file or directory", false},
                      SaveFault{"NameTooLong", [](const fs::path& f) { return f / (std::string(252, 'n') + ".kvl"); },
                                "File name too long", false},
                      SaveFault{"OverAFolder",
                                [](const fs::path& f) {
                                    fs::create_directory(f / "net.kvl");
                                    return f / "net.kvl";
                                },
                                "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultPath, ASaveUnderTheLongestFileNameWorksAndLeavesOnlyTheFile) {
    // Whatever the save writes first beside the target must fit the folder's
    // name limit too.
    const fs::path target = folder_ / (std::string(251, 'n') + ".kvl");
    chosen_ = QString::fromStdString(target.string());
    Shortcut(Qt::Key_S);
    EXPECT_TRUE(errors_.empty()) << errors_.join(" | ").toStdString();
    EXPECT_EQ(Listing(folder_), std::set<std::string>{target.filename().string()});
    EXPECT_EQ(ReadBytes(target).substr(0, 22), "LearningRate=0.100000\n");
}

TEST_F(FaultPath, ASaveThatFailsOverAnExistingFileLeavesItByteForByte) {
    const fs::path target = folder_ / "net.kvl";
    WriteBytes(target, kExisting);
    const auto before = Listing(folder_);
    chosen_ = QString::fromStdString(target.string());
    {
        const FileSizeLimit limit(16);  // the twelve lines need about 200 bytes
        Shortcut(Qt::Key_S);
    }
    ASSERT_EQ(errors_.size(), 1u) << "the failed save was not reported";
    EXPECT_TRUE(errors_.front().contains(chosen_)) << errors_.front().toStdString();
    EXPECT_TRUE(errors_.front().contains("File too large")) << errors_.front().toStdString();
    EXPECT_EQ(ReadBytes(target), kExisting);
    EXPECT_EQ(Listing(folder_), before) << "the failed save left a file behind";
    ExpectTakesInput();
}

TEST_F(FaultPath, ASaveOntoAFullDiskLeavesTheExistingFileByteForByte) {
    const fs::path disk = folder_ / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << (::geteuid() == 0 ? "" : "needs root: ")
                     << "cannot mount a small disk here: " << std::strerror(errno);
    }
    const fs::path target = disk / "net.kvl";
    WriteBytes(target, kExisting);
    {
        // Fill what is left, a byte at a time past the last page.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string page(4096, 'f');
        for (int i = 0; i < 8 && filler; ++i) filler.write(page.data(), page.size()).flush();
        while (filler.put('f').flush()) {}
    }
    const auto before = Listing(disk);
    chosen_ = QString::fromStdString(target.string());
    Shortcut(Qt::Key_S);
    const std::string after = ReadBytes(target);
    const auto listed = Listing(disk);
    ::umount(disk.c_str());

    ASSERT_EQ(errors_.size(), 1u) << "the failed save was not reported";
    EXPECT_TRUE(errors_.front().contains(chosen_)) << errors_.front().toStdString();
    EXPECT_TRUE(errors_.front().contains("No space left on device")) << errors_.front().toStdString();
    EXPECT_EQ(after, kExisting);
    EXPECT_EQ(listed, before) << "the failed save left a file behind";
    ExpectTakesInput();
}

// Permission bits do not stop root: as root, the save runs with nobody as the
// effective user, which root can take back afterwards.
class AsSaver {
public:
    AsSaver() {
        if (::geteuid() == 0) {
            EXPECT_EQ(::setegid(kNobody), 0);
            EXPECT_EQ(::seteuid(kNobody), 0);
            active_ = true;
        }
    }
    ~AsSaver() {
        if (active_) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
    AsSaver(const AsSaver&) = delete;
    AsSaver& operator=(const AsSaver&) = delete;

    static constexpr uid_t kNobody = 65534;

    // Hands a file or folder to whoever saves.
    static void Give(const fs::path& path) {
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
        }
    }

private:
    bool active_ = false;
};

// A file holding kExisting in a folder of its own, both the saver's, chosen
// for the next save.
fs::path SaversFile(const fs::path& folder, QString& chosen) {
    fs::create_directory(folder);
    const fs::path target = folder / "net.kvl";
    WriteBytes(target, kExisting);
    AsSaver::Give(folder);
    AsSaver::Give(target);
    chosen = QString::fromStdString(target.string());
    return target;
}

TEST_F(FaultPath, ASaveIntoAFolderThatTakesNoNewFileWritesTheFileInPlace) {
    const fs::path locked = folder_ / "locked";
    const fs::path target = SaversFile(locked, chosen_);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        const AsSaver saver;
        Shortcut(Qt::Key_S);
    }
    fs::permissions(locked, fs::perms::owner_all);

    EXPECT_TRUE(errors_.empty()) << errors_.join(" | ").toStdString();
    EXPECT_EQ(ReadBytes(target).substr(0, 22), "LearningRate=0.100000\n");
    EXPECT_EQ(Listing(locked), std::set<std::string>{"net.kvl"});
    ExpectTakesInput();
}

TEST_F(FaultPath, ASaveOverAReadOnlyFileIsRefusedBeforeAnythingIsWritten) {
    const fs::path mine = folder_ / "mine";
    const fs::path target = SaversFile(mine, chosen_);
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        const AsSaver saver;
        Shortcut(Qt::Key_S);
    }
    ExpectOneError("Cannot save configuration to '" + chosen_ + "': Permission denied.");
    EXPECT_EQ(ReadBytes(target), kExisting);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Listing(mine), std::set<std::string>{"net.kvl"});
    ExpectTakesInput();
}

// --- A file that cannot be loaded --------------------------------------------

struct LoadCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> file;
    const char* reason;  // empty: the file loads without an error
    std::function<void(TForm1&)> check;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadCases : public FaultPath, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCases, GiveAClearErrorOrApplyTheLinesAndAlwaysRefresh) {
    const LoadCase& c = GetParam();
    chosen_ = QString::fromStdString(c.file(folder_).string());
    // Changed behind the window's back: a load shows it in every case.
    Network.Output5 = 0.5f;

    Shortcut(Qt::Key_L);

    if (*c.reason) {
        ASSERT_EQ(errors_.size(), 1u) << "the failed load was not reported";
        EXPECT_TRUE(errors_.front().contains(chosen_)) << errors_.front().toStdString();
        EXPECT_TRUE(errors_.front().contains(QString::fromLatin1(c.reason))) << errors_.front().toStdString();
    } else {
        EXPECT_TRUE(errors_.empty()) << errors_.join(" | ").toStdString();
    }
    EXPECT_EQ(window_->OUT5->text(), QStringLiteral("0.5")) << "the load did not refresh the window";
    c.check(*window_);
    ExpectTakesInput();
}

// An endless file, such as a device that never ends its first line, must be
// refused with a clear error rather than read until memory runs out. The
// address space is capped so that a reader that keeps the whole line fails
// within a second instead of taking the machine's memory; the sanitizers map
// far more address space than any cap allows, so they skip it.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t extra) {
        ::getrlimit(RLIMIT_AS, &saved_);
        std::ifstream status("/proc/self/statm");
        unsigned long pages = 0;
        status >> pages;
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + extra;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(FaultPath, LoadingAnEndlessDeviceGivesAClearError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space cap and sanitizer shadow memory do not mix";
#endif
    chosen_ = QStringLiteral("/dev/zero");
    {
        const AddressSpaceLimit limit(rlim_t{512} << 20);
        Shortcut(Qt::Key_L);
    }
    ASSERT_EQ(errors_.size(), 1u) << errors_.join(" | ").toStdString();
    EXPECT_EQ(errors_.front(), QStringLiteral("Cannot open configuration '/dev/zero': Not a regular file."));
    ExpectTakesInput();
}

// A file far larger than any configuration, under a memory limit: the box
// names the file and its size, and never the library's "std::bad_alloc".
TEST_F(FaultPath, LoadingAHugeFileUnderAMemoryLimitNamesItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space cap and sanitizer shadow memory do not mix";
#endif
    const fs::path huge = folder_ / "huge.kvl";
    WriteBytes(huge, "");
    fs::resize_file(huge, std::uintmax_t{2} << 30);  // sparse: no disk taken
    chosen_ = QString::fromStdString(huge.string());
    {
        const AddressSpaceLimit limit(rlim_t{512} << 20);
        Shortcut(Qt::Key_L);
    }
    ExpectOneError("Cannot open configuration '" + chosen_ +
                   "': File too large: 2147483648 bytes, the limit is 1048576.");
    ExpectTakesInput();
}

// A pipe whose writer never writes would hold the window until the writer
// lets go; it is refused at once.
TEST_F(FaultPath, LoadingAPipeWithASilentWriterIsRefusedAtOnce) {
    const fs::path pipe = folder_ / "pipe.kvl";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const test::SilentWriter writer(pipe);
    chosen_ = QString::fromStdString(pipe.string());
    Shortcut(Qt::Key_L);
    ExpectOneError("Cannot open configuration '" + chosen_ + "': Not a regular file.");
    ExpectTakesInput();
}

// What a handler raises that is not one of the program's own errors is told in
// a plain sentence, not in the library's words.
TEST_F(FaultPath, AnErrorFromTheLibraryIsToldInPlainWords) {
    Guarded([] { throw std::bad_alloc(); });
    Guarded([] { throw std::out_of_range("vector::_M_range_check: __n (which is 3) >= this->size() (which is 3)"); });
    Guarded([] { throw 42; });
    ASSERT_EQ(errors_.size(), 3u) << errors_.join(" | ").toStdString();
    EXPECT_EQ(errors_[0], QStringLiteral("Not enough memory to finish the command."));
    EXPECT_EQ(errors_[1], QStringLiteral("The command failed because of an internal error."));
    EXPECT_EQ(errors_[2], QStringLiteral("External exception."));
    ExpectTakesInput();
}

void Unchanged(TForm1&) {
    const NetworkState start;
    EXPECT_EQ(Network.Weight1, start.Weight1);
    EXPECT_EQ(Network.LearningRate, start.LearningRate);
    EXPECT_EQ(Network.Momentum, start.Momentum);
}

std::string Binary() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 151 + 7) & 0xff);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Window, LoadCases,
    ::testing::Values(LoadCase{"MissingFile", [](const fs::path& f) { return f / "missing.kvl"; },
                               "No such file or directory", Unchanged},
                      LoadCase{"Folder",
                               [](const fs::path& f) {
                                   fs::create_directory(f / "folder.kvl");
                                   return f / "folder.kvl";
                               },
                               "Is a directory", Unchanged},
                      LoadCase{"BinaryFile",
                               [](const fs::path& f) {
                                   WriteBytes(f / "binary.kvl", Binary() + "\nMomentum=0.75\n" + Binary());
                                   return f / "binary.kvl";
                               },
                               "",
                               [](TForm1& w) {
                                   EXPECT_EQ(Network.Momentum, 0.75f);
                                   EXPECT_EQ(w.MomentumEB->text(), QStringLiteral("0.75"));
                               }},
                      LoadCase{"TenMegabytesOfOneLine",
                               [](const fs::path& f) {
                                   WriteBytes(f / "long.kvl", "Weight1=0.25" + std::string(10 << 20, 'x'));
                                   return f / "long.kvl";
                               },
                               "File too large: 10485772 bytes, the limit is 1048576", Unchanged},
                      LoadCase{"ALineTooLongToRead",
                               [](const fs::path& f) {
                                   WriteBytes(f / "line.kvl",
                                              "Weight1=0.25" + std::string(100 << 10, 'x') + "\nMomentum=0.75\n");
                                   return f / "line.kvl";
                               },
                               "",
                               [](TForm1& w) {
                                   EXPECT_EQ(Network.Weight1, NetworkState{}.Weight1);
                                   EXPECT_EQ(Network.Momentum, 0.75f);
                                   EXPECT_EQ(w.MomentumEB->text(), QStringLiteral("0.75"));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
