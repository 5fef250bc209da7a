// Every one of the 2^32 single-precision bit patterns through the field text:
// at most 13 characters, and for every finite value the text reads back, and
// the single it reads back as shows the same text again. INF and NAN are not
// texts the field reads, so for them only the length is checked.
//
// One kind of text cannot pass the last test whatever the code does: a power
// of ten ("1E28") whose nearest single lies just below it, where the 7 digits
// of the decade beneath are ten times finer ("9.999999E27"). Those are
// counted and listed apart, and must be stable from their second showing.
//
//   FieldNumberExhaustive [first last]   patterns first..last inclusive, hex
//
// Uses every core; prints a progress line and the first failures it finds.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text/FieldNumber.h"

namespace {

std::atomic<std::uint64_t> done{0};
std::atomic<std::uint64_t> failures{0};
std::atomic<std::uint64_t> decadeEdges{0};
std::mutex reportMutex;

void Report(std::uint32_t bits, const std::string& text, const char* what) {
    if (failures.fetch_add(1) >= 20) return;
    std::lock_guard<std::mutex> lock(reportMutex);
    std::printf("\nFAIL %08" PRIx32 " (%.9g) '%s': %s\n", bits, std::bit_cast<float>(bits), text.c_str(), what);
}

bool IsPowerOfTenText(const std::string& text) {
    std::string digits;
    for (char c : text.substr(0, text.find('E'))) {
        if (c >= '0' && c <= '9') digits += c;
    }
    digits.erase(0, digits.find_first_not_of('0'));
    return !digits.empty() && digits[0] == '1' && digits.find_first_not_of('0', 1) == std::string::npos;
}

void Check(std::uint32_t bits) {
    const float value = std::bit_cast<float>(bits);
    const std::string text = korvel::FormatFieldNumber(value);
    if (text.size() > 13) Report(bits, text, "longer than 13 characters");
    if (!std::isfinite(value)) return;
    double back;
    try {
        back = korvel::ParseFieldNumber(text);
    } catch (const std::exception& e) {
        Report(bits, text, e.what());
        return;
    }
    const std::string again = korvel::FormatFieldNumber(static_cast<float>(back));
    if (again == text) return;
    const std::string third = korvel::FormatFieldNumber(static_cast<float>(korvel::ParseFieldNumber(again)));
    if (IsPowerOfTenText(text) && third == again) {
        if (decadeEdges.fetch_add(1) < 40) {
            std::lock_guard<std::mutex> lock(reportMutex);
            std::printf("\ndecade edge %08" PRIx32 " (%.9g) '%s' reads back as '%s'\n", bits,
                        std::bit_cast<float>(bits), text.c_str(), again.c_str());
        }
        return;
    }
    Report(bits, text, ("reads back as '" + again + "'").c_str());
}

void Work(std::uint64_t first, std::uint64_t last, std::uint64_t threads, std::uint64_t index) {
    // Interleaved blocks, so every thread sees every kind of value and all
    // finish together.
    constexpr std::uint64_t block = 1 << 16;
    for (std::uint64_t start = first + index * block; start <= last; start += threads * block) {
        const std::uint64_t end = std::min(last, start + block - 1);
        for (std::uint64_t b = start; b <= end; ++b) Check(static_cast<std::uint32_t>(b));
        done.fetch_add(end - start + 1, std::memory_order_relaxed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t first = 0, last = 0xffffffffu;
    if (argc == 3) {
        first = std::strtoull(argv[1], nullptr, 16);
        last = std::strtoull(argv[2], nullptr, 16);
    }
    korvel::SetDecimalSeparator(U'.');
    const std::uint64_t total = last - first + 1;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::printf("checking %" PRIu64 " patterns %08" PRIx64 "..%08" PRIx64 " on %u threads\n", total, first, last,
                threads);
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(Work, first, last, threads, i);
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
    while (done.load() < total) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::uint64_t d = done.load();
        std::printf("\r%5.1f%%  %" PRIu64 " patterns  %.0f s  %" PRIu64 " failures", 100.0 * d / total, d, seconds(),
                    failures.load());
        std::fflush(stdout);
    }
    for (auto& t : pool) t.join();
    std::printf("\n%" PRIu64 " patterns in %.1f s: %" PRIu64 " failures, %" PRIu64 " decade edges\n", total, seconds(),
                failures.load(), decadeEdges.load());
    return failures.load() == 0 ? 0 : 1;
}
