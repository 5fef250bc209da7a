#pragma once

namespace korvel {

// The floating-point environment the engine's arithmetic is defined in, and
// the lanes' argument with it: subnormals neither flushed to zero nor read as
// zero, rounding to nearest, the x87 unit carrying its full 64-bit mantissa
// (the engine's extended values), and no exception trapping. A library or
// a caller may have changed any of it for its own thread; with flush-to-zero
// a store of a tiny value would keep 0 where the engine defines the subnormal.
//
// Made at the top of code that trains (the survey's threads, the lanes, the
// programs' main): checks the thread's environment and, where it differs,
// sets the exact one for the object's lifetime and puts the caller's back
// after.
class ExactFloatEnvironment {
public:
    ExactFloatEnvironment();
    ~ExactFloatEnvironment();
    ExactFloatEnvironment(const ExactFloatEnvironment&) = delete;
    ExactFloatEnvironment& operator=(const ExactFloatEnvironment&) = delete;

    // Whether this thread's environment was wrong when the object was made.
    bool WasChanged() const { return changedSse_ || changedX87_; }

private:
    [[maybe_unused]] unsigned sse_ = 0;  // x86 only, as the next
    [[maybe_unused]] unsigned short x87_ = 0;
    bool changedSse_ = false;
    bool changedX87_ = false;
};

// Whether this thread's environment is the exact one now.
bool FloatEnvironmentIsExact();

// The thread's control registers as they are: MXCSR and the x87 control
// word (both 0 where there are none), for tests that set them wrong.
struct FloatControl {
    unsigned sse = 0;
    unsigned short x87 = 0;
    bool operator==(const FloatControl&) const = default;
};
FloatControl ReadFloatControl();
void WriteFloatControl(const FloatControl& control);

}  // namespace korvel
