#pragma once

// A trace whose steps are worded otherwise: every name, block and link text a
// reader sees is replaced, the step's identity kept. Whatever reads a trace
// for its meaning must read the copy as it reads the original.
#include <deque>
#include <string>

#include "engine/Trace.h"

namespace korvel::test {

class Relabelled {
public:
    explicit Relabelled(const Trace& original) {
        for (const TraceEntry& e : original.Entries()) {
            TraceStep& step = steps_.emplace_back(*e.step);
            step.name = Keep("renamed " + std::string(e.step->name));
            step.block = Keep("part " + std::string(e.step->block));
            step.link = Keep(e.step->link.empty() ? std::string() : "link " + std::string(e.step->link));
            TraceEntry copy = e;
            copy.step = &step;
            trace_.Append(std::move(copy));
        }
    }
    const Trace& trace() const { return trace_; }

private:
    std::string_view Keep(std::string text) { return texts_.emplace_back(std::move(text)); }
    std::deque<std::string> texts_;
    std::deque<TraceStep> steps_;
    Trace trace_;
};

}  // namespace korvel::test
