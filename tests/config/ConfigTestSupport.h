// Small helpers shared by the configuration tests: every field of the state
// by name, a bitwise comparison that tells which field differs, and a
// scratch folder that cleans up after itself.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/Configuration.h"
#include "engine/Network.h"

namespace korvel::test {

using Field = float NetworkState::*;
using Changes = std::vector<std::pair<Field, float>>;

inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

inline const std::vector<std::pair<const char*, Field>>& AllFields() {
    static const std::vector<std::pair<const char*, Field>> fields = {
        {"Weight1", &NetworkState::Weight1},
        {"Weight2", &NetworkState::Weight2},
        {"Weight3", &NetworkState::Weight3},
        {"Weight4", &NetworkState::Weight4},
        {"Weight5", &NetworkState::Weight5},
        {"Weight6", &NetworkState::Weight6},
        {"BiasWeight3", &NetworkState::BiasWeight3},
        {"BiasWeight4", &NetworkState::BiasWeight4},
        {"BiasWeight5", &NetworkState::BiasWeight5},
        {"Output3", &NetworkState::Output3},
        {"Output4", &NetworkState::Output4},
        {"Output5", &NetworkState::Output5},
        {"Input1", &NetworkState::Input1},
        {"Input2", &NetworkState::Input2},
        {"BiasInput", &NetworkState::BiasInput},
        {"LearningRate", &NetworkState::LearningRate},
        {"ExpectedOutput", &NetworkState::ExpectedOutput},
        {"OutError", &NetworkState::OutError},
        {"Momentum", &NetworkState::Momentum},
        {"OldDelta1", &NetworkState::OldDelta1},
        {"OldDelta2", &NetworkState::OldDelta2},
        {"OldDelta3", &NetworkState::OldDelta3},
        {"OldDelta4", &NetworkState::OldDelta4},
        {"OldDelta5", &NetworkState::OldDelta5},
        {"OldDelta6", &NetworkState::OldDelta6},
        {"OldDeltaBW3", &NetworkState::OldDeltaBW3},
        {"OldDeltaBW4", &NetworkState::OldDeltaBW4},
        {"OldDeltaBW5", &NetworkState::OldDeltaBW5},
    };
    return fields;
}

// The file's keys and the fields they set, written out independently of the
// code under test.
inline const std::vector<std::pair<const char*, Field>>& KeyedFields() {
    static const std::vector<std::pair<const char*, Field>> fields = {
        {"LearningRate", &NetworkState::LearningRate}, {"Momentum", &NetworkState::Momentum},
        {"BiasInput", &NetworkState::BiasInput},       {"Weight1", &NetworkState::Weight1},
        {"Weight2", &NetworkState::Weight2},           {"Weight3", &NetworkState::Weight3},
        {"Weight4", &NetworkState::Weight4},           {"Weight5", &NetworkState::Weight5},
        {"Weight6", &NetworkState::Weight6},           {"Bias3", &NetworkState::BiasWeight3},
        {"Bias4", &NetworkState::BiasWeight4},         {"Bias5", &NetworkState::BiasWeight5},
    };
    return fields;
}

// Expects `net` to be the start values with `changes` applied, bit for bit
// (so -0 is not 0), naming each field that differs.
inline void ExpectState(const NetworkState& net, const Changes& changes, const std::string& what) {
    NetworkState expected;
    for (const auto& [field, value] : changes) expected.*field = value;
    for (const auto& [name, field] : AllFields()) {
        EXPECT_EQ(Bits(net.*field), Bits(expected.*field))
            << what << ": " << name << " is " << net.*field << ", expected " << expected.*field;
    }
}

inline NetworkState ReadText(const std::string& text) {
    NetworkState net;
    std::istringstream in(text);
    ReadConfiguration(in, net);
    return net;
}

inline std::string WrittenText(const NetworkState& net) {
    std::ostringstream out;
    WriteConfiguration(out, net);
    return out.str();
}

struct TempFolder {
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-config-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a scratch folder";
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path;
};

// Holds a named pipe open for writing and never writes, for two seconds at
// most: a reader that waits for it then fails its test instead of hanging it.
class SilentWriter {
public:
    explicit SilentWriter(const std::filesystem::path& pipe) : fd_(::open(pipe.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << pipe;
        release_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            done_.wait_for(lock, std::chrono::seconds(2), [this] { return finished_; });
            ::close(fd_);
        });
    }
    ~SilentWriter() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        release_.join();
    }
    SilentWriter(const SilentWriter&) = delete;
    SilentWriter& operator=(const SilentWriter&) = delete;

private:
    int fd_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread release_;
};

}  // namespace korvel::test
