// The engine and the field text's reading reproduce, bit for bit, results
// made once with x87 arithmetic on x86 (tests/engine/golden/x87.txt, written
// by tests/engine/golden/MakeX87Golden.cpp; Golden.h has its format and the
// command that makes it again). The other tests compare the engine with a
// reference computed in the same extended type, which cannot tell an
// extended type that is not x87's; these records can. Among them are the
// extreme states and inputs where binary128 or double gives other bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/golden/Golden.h"
#include "text/FieldNumber.h"

namespace korvel {
namespace {

struct Record {
    int line;
    std::string tag, input, expected;  // input: what precedes " -> "
};

std::vector<Record> Records(const std::string& tag) {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/tests/engine/golden/x87.txt");
    std::vector<Record> records;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#') continue;
        const std::size_t space = text.find(' '), arrow = text.find(" -> ");
        if (text.substr(0, space) != tag) continue;
        records.push_back({line, tag, text.substr(space + 1, arrow - space - 1), text.substr(arrow + 4)});
    }
    return records;
}

NetworkState RecordOf(const std::string& text) {
    std::istringstream in(text);
    NetworkState net;
    for (const reference::NamedField& f : reference::kFields) {
        std::uint32_t bits = 0;
        in >> std::hex >> bits;
        net.*f.field = std::bit_cast<float>(bits);
    }
    EXPECT_TRUE(in) << text;
    return net;
}

std::uint32_t HexOf(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

// Every record of a kind through the code, each mismatch named by its line.
template <class Work>
void ExpectAll(const std::string& tag, std::size_t atLeast, Work work) {
    const std::vector<Record> records = Records(tag);
    ASSERT_GE(records.size(), atLeast) << "the golden file has too few '" << tag << "' records";
    int wrong = 0;
    for (const Record& r : records) {
        const std::string got = work(r.input);
        if (got != r.expected && ++wrong <= 10) {
            ADD_FAILURE() << "x87.txt line " << r.line << ": " << tag << " " << r.input << "\n  x87:  " << r.expected
                          << "\n  here: " << got;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << records.size();
}

TEST(Golden, FeedForwardGivesTheX87Bytes) {
    ExpectAll("ff", 100, [](const std::string& in) {
        return golden::Outcome(RecordOf(in), [](NetworkState& n) { FeedForward(n); });
    });
}

TEST(Golden, BackPropGivesTheX87Bytes) {
    ExpectAll("bp", 100, [](const std::string& in) {
        return golden::Outcome(RecordOf(in), [](NetworkState& n) { BackProp(n); });
    });
}

TEST(Golden, DrvSigmoidGivesTheX87WideValue) {
    ExpectAll("drv", 50,
              [](const std::string& in) { return golden::WideText(DrvSigmoid(std::bit_cast<float>(HexOf(in)))); });
}

TEST(Golden, TheFieldTextReadsAsOnX87) {
    const char32_t separator = DecimalSeparator();
    SetDecimalSeparator(U'.');
    ExpectAll("parse", 50, golden::ParseText);
    SetDecimalSeparator(separator);
}

TEST(Golden, WholeTrainingRunsEndAsOnX87) {
    ExpectAll("train", 5, [](const std::string& in) {
        std::istringstream fields(in);
        std::uint32_t seed = 0;
        std::string rate, momentum;
        fields >> seed >> rate >> momentum;
        return golden::TrainText(seed, std::bit_cast<float>(HexOf(rate)), std::bit_cast<float>(HexOf(momentum)));
    });
}

// Samples the survey's lanes could not decide in double: the engine makes
// them, and must make them as x87 does.
TEST(Golden, TheSamplesTheLanesLeaveUndecidedAreAsOnX87) {
    ExpectAll("sample", 10, [](const std::string& in) {
        const NetworkState net = RecordOf(in);
        std::istringstream rest(in);
        std::string skip;
        for (std::size_t i = 0; i < golden::kFieldCount; ++i) rest >> skip;
        std::string sum, in1, in2, expected;
        rest >> sum >> in1 >> in2 >> expected;
        const XorPattern row{std::bit_cast<float>(HexOf(in1)), std::bit_cast<float>(HexOf(in2)),
                             std::bit_cast<float>(HexOf(expected))};
        return golden::SampleText(net, std::bit_cast<float>(HexOf(sum)), row);
    });
}

}  // namespace
}  // namespace korvel
