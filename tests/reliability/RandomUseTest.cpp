// A learner who types anything into any field and presses any button, for a
// few hundred steps from a fixed seed: the window keeps working, no value of
// the network ever becomes an infinity or a not-a-number, no field shows one,
// and every error box carries one of the system's own messages.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "ui/FieldEdit.h"
#include "text/FieldNumber.h"
#include "ui/Frame.h"
#include "ui/TrainerRecord.h"
#include "ui/Unit1.h"
#include "tests/reliability/TrainerFixture.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Field texts worth trying: the edges of the single, double and extended
// ranges, texts just outside the grammar, and the odd valid ones.
const char* const kTexts[] = {
    "0",     "-0",     "1",        "0.5",     "-1.5e3",   "+.5",  ".",   "1e38",     "-3e38", "3.4028235e38",
    "1e-45", "1e-50",  "1e30",     "-1e30",   "1e10",     "1e20", "80",  "-80.0001", "1e39",  "-1e39",
    "1e309", "1E4932", "2E4932",   "1E5000",  "abc",      "1,5",  " 7 ", "",         "   ",   "--5",
    "0x10",  "1e",     "00012.50", "9999999", "16777215",
};

class RandomUse : public TrainerFixture<::testing::TestWithParam<std::uint32_t>> {
protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() / ("korvel-random-use-" + std::to_string(::getpid()) + ".kvl");
        chosen_ = QString::fromStdString(file_.string());
        TrainerFixture::SetUp();
    }

    void TearDown() override {
        TrainerFixture::TearDown();
        std::error_code ignored;
        fs::remove(file_, ignored);
    }

    std::vector<FieldEdit*> Fields(bool editableOnly) const {
        std::vector<FieldEdit*> fields;
        for (const TForm1::FieldRow& row : TForm1::Fields()) {
            if (!editableOnly || !row.ReadOnly()) {
                fields.push_back(window_->*row.control);
            }
        }
        return fields;
    }
    std::vector<FieldEdit*> Editable() const { return Fields(true); }
    std::vector<FieldEdit*> Shown() const { return Fields(false); }

    QString RandomText(std::mt19937& random) {
        switch (random() % 3) {
            case 0:
                return QString::fromLatin1(kTexts[random() % std::size(kTexts)]);
            case 1: {
                // What the field itself would show for some single.
                const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
                if (!std::isfinite(value)) return QStringLiteral("0");
                return QString::fromStdString(FormatFieldNumber(value));
            }
            default: {
                // A plausible number a person might type.
                std::uniform_real_distribution<double> mantissa(-10, 10);
                const int exponent = static_cast<int>(random() % 13) - 6;
                return QString::number(mantissa(random) * std::pow(10.0, exponent), 'g', 1 + random() % 9);
            }
        }
    }

    void Step(std::mt19937& random, int& trainingRuns) {
        TForm1& w = *window_;
        const std::vector<FieldEdit*> fields = Editable();
        switch (random() % 10) {
            case 0:
            case 1:
            case 2:
            case 3: {
                FieldEdit* field = fields[random() % fields.size()];
                const QString text = RandomText(random);
                Enter(field, text, random() % 2 ? Qt::Key_Tab : Qt::Key_Backtab);
                break;
            }
            case 4:
                Click(w.Forward);
                break;
            case 5:
                Click(w.Back);
                break;
            case 6:
                Click(w.Cycle);
                break;
            case 7:
                QTest::keyClick(window_, Qt::Key_R, Qt::ControlModifier);
                break;
            case 8:
                QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier);
                QTest::keyClick(window_, Qt::Key_L, Qt::ControlModifier);
                break;
            case 9:
                // A whole run is long; a few per sequence are enough.
                if (trainingRuns < 3) {
                    ++trainingRuns;
                    Click(w.DoIt);
                }
                break;
        }
    }

    void ExpectSound(int step) {
        float values[sizeof(NetworkState) / sizeof(float)];
        std::memcpy(values, &Network, sizeof values);
        for (float v : values) ASSERT_TRUE(std::isfinite(v)) << "step " << step << ": a stored value is " << v;
        for (FieldEdit* field : Shown()) {
            const QString text = field->text().trimmed().toUpper();
            ASSERT_FALSE(text.contains("INF") || text.contains("NAN"))
                << "step " << step << ": a field shows " << field->text().toStdString();
        }
        const QString threshold = window_->ThresOutEB->text();
        ASSERT_TRUE(threshold == "0" || threshold == "1" || threshold == "--" || threshold == " ")
            << "step " << step << ": thresholded output " << threshold.toStdString();
        for (const QString& error : errors_) {
            ASSERT_TRUE(error == "Floating point overflow." || error == "Invalid floating point operation." ||
                        error == "Floating point division by zero.")
                << "step " << step << ": error box " << error.toStdString();
        }
    }

    fs::path file_;
};

TEST_P(RandomUse, KeepsWorkingWithOnlyFiniteValuesShown) {
    std::mt19937 random(GetParam());
    int trainingRuns = 0;
    for (int step = 0; step < 300; ++step) {
        Step(random, trainingRuns);
        ExpectSound(step);
    }
    // Still taking input at the end: a typed input is committed on leaving.
    Enter(window_->IN2, QStringLiteral("0.75"));
    EXPECT_EQ(Network.Input2, 0.75f);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomUse, ::testing::Values(1u, 2u, 3u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace korvel
