#pragma once

// The two ways the engine's routines run: bare, or writing a trace. The
// routines are templates over one of these, so a trace comes from the very
// code that did the arithmetic, and the bare form is that code unchanged.
// Internal to the engine.
#include <utility>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Trace.h"

namespace korvel {

// Everything inline and empty but the store itself, so the untraced commands
// compile to what they would be without a trace.
struct NoTrace {
    template <class... Operands>
    static float Store(const TraceStep&, Wide wide, const Operands&...) {
        return StoreSingle(wide);
    }
    // A store of a value that is already a single (a copy, a sigmoid).
    template <class... Operands>
    static float Assign(const TraceStep&, float value, const Operands&...) {
        return value;
    }
    // A store that is not a rounding to single (a conversion to an integer).
    template <class StoreFunction, class... Operands>
    static auto Convert(const TraceStep&, StoreFunction store, const Operands&...) {
        return store();
    }
    static void BeginSample() {}
    static void FeedForward(NetworkState& net) { korvel::FeedForward(net); }
    static void BackProp(NetworkState& net) { korvel::BackProp(net); }
};

class TraceRecorder {
public:
    explicit TraceRecorder(Trace& trace) : trace_(trace) {}

    template <class... Operands>
    float Store(const TraceStep& step, Wide wide, const Operands&... operands) {
        return Keep(Entry(step, operands...), [wide] { return StoreSingle(wide); });
    }
    template <class... Operands>
    float Assign(const TraceStep& step, float value, const Operands&... operands) {
        TraceEntry entry = Entry(step, operands...);
        entry.value = value;
        trace_.Append(std::move(entry));
        return value;
    }
    template <class StoreFunction, class... Operands>
    auto Convert(const TraceStep& step, StoreFunction store, const Operands&... operands) {
        return Keep(Entry(step, operands...), store);
    }
    // A training run keeps the trace of its last sample only.
    void BeginSample() { trace_.Clear(); }
    void FeedForward(NetworkState& net) { korvel::FeedForward(net, trace_); }
    void BackProp(NetworkState& net) { korvel::BackProp(net, trace_); }

    // Runs a store that may raise; the entry is kept either way, and the
    // error goes on to the caller as it would without a trace.
    template <class StoreFunction>
    auto Keep(TraceEntry entry, StoreFunction store) -> decltype(store()) {
        try {
            const auto stored = store();
            entry.value = static_cast<float>(stored);
            trace_.Append(std::move(entry));
            return stored;
        } catch (const Error& error) {
            entry.error = error.what();
            trace_.Append(std::move(entry));
            throw;
        }
    }

private:
    // The operands' values, named in the step's order.
    template <class... Operands>
    static TraceEntry Entry(const TraceStep& step, const Operands&... operands) {
        std::size_t i = 0;
        return TraceEntry{&step, {TraceOperand{step.operands[i++], static_cast<Wide>(operands)}...}, 0.0f, {}};
    }
    Trace& trace_;
};

}  // namespace korvel
