// FeedForward, BackProp, CycleErrorPoint and Cycle on arbitrary states (any
// bit pattern in any field, so NaN, infinities, huge and tiny values), in an
// arbitrary order. Each either completes or raises one of the floating-point
// errors; whatever it stored, before or without an error, is finite, and it
// touches no field that is not its own.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Training.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace korvel;
using korvel::fuzz::Fail;

namespace {

// The record's values in its own order: the index ranges below rely on it.
const auto& fields = kNetworkFields;
constexpr std::size_t kFields = std::tuple_size_v<std::remove_cvref_t<decltype(kNetworkFields)>>;

// Which fields each routine may write, by index into fields[].
bool ForwardWrites(std::size_t i) { return i >= 9 && i <= 11; }
bool BackWrites(std::size_t i) { return i <= 8 || i == 17 || i >= 19; }

enum class Op { Forward, Back, ErrorPoint, Cycle };
const char* const opNames[] = {"FeedForward", "BackProp", "CycleErrorPoint", "Cycle"};

bool Same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void Run(Op op, NetworkState& net) {
    const NetworkState before = net;
    const char* error = nullptr;
    try {
        switch (op) {
            case Op::Forward:
                FeedForward(net);
                break;
            case Op::Back:
                BackProp(net);
                break;
            case Op::ErrorPoint: {
                const int point = CycleErrorPoint(net);
                // The squared error is never negative; a point that fits the
                // error graph's range is the truncated product.
                if (point < 0) Fail("CycleErrorPoint gave %d", point);
                break;
            }
            case Op::Cycle:
                Cycle(net, [](int point) {
                    if (point < 0) Fail("Cycle handed the point %d", point);
                });
                break;
        }
    } catch (const EOverflow&) {
        error = "overflow";
    } catch (const EInvalidOp&) {
        error = "invalid operation";
    } catch (const EZeroDivide&) {
        error = "division by zero";
    } catch (const std::exception& e) {
        Fail("%s raised something else: %s", opNames[static_cast<int>(op)], e.what());
    }
    for (std::size_t i = 0; i < kFields; ++i) {
        const float was = before.*fields[i].field;
        const float now = net.*fields[i].field;
        if (Same(was, now)) continue;
        const bool own = op == Op::Forward ? ForwardWrites(i)
                         : op == Op::Back  ? BackWrites(i)
                         : op == Op::Cycle ? ForwardWrites(i) || BackWrites(i)
                                           : false;
        if (!own)
            Fail("%s changed %s from %g to %g", opNames[static_cast<int>(op)], std::string(fields[i].name).c_str(), was,
                 now);
        if (!std::isfinite(now))
            Fail("%s stored %g into %s%s%s", opNames[static_cast<int>(op)], now, std::string(fields[i].name).c_str(),
                 error ? " before raising " : "", error ? error : "");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::fuzz::Bytes bytes(data, size);
    NetworkState net;
    // A leading flag keeps the start values, so mutations near a sane state
    // are reached as easily as arbitrary bit patterns.
    const std::uint8_t mode = bytes.Byte();
    for (const NetworkField& f : fields) {
        const std::uint32_t bits = bytes.Word();
        if (mode & 1) {
            net.*f.field = std::bit_cast<float>(bits);
        } else if (bits != 0) {
            net.*f.field = std::bit_cast<float>(bits);
        }
    }
    for (int steps = 0; steps < 32 && bytes.Left() > 0; ++steps) Run(static_cast<Op>(bytes.Byte() % 4), net);
    return 0;
}
