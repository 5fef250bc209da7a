/*
 * Puts the calling thread's SSE and x87 control registers into one exact setting and later
 * restores them. The constructor rewrites a register only where it differs from its corrected
 * form, and the destructor undoes just those rewrites. FloatEnvironmentIsExact applies the same
 * correction and asks whether it changes anything. On other processors no register is touched.
 */
#include "engine/FloatEnvironment.h"

namespace korvel {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR: flush-to-zero (bit 15), denormals-are-zero (bit 6) and the rounding
// control (bits 13 and 14) clear, every exception masked (bits 7 to 12).
constexpr unsigned kSseMustClear = 0x8000u | 0x0040u | 0x6000u;
constexpr unsigned kSseMustSet = 0x1f80u;
// The x87 control word: precision control (bits 8 and 9) 64-bit, rounding
// control (bits 10 and 11) to nearest, every exception masked (bits 0 to 5).
constexpr unsigned short kX87MustClear = 0x0c00u;
constexpr unsigned short kX87MustSet = 0x0300u | 0x003fu;

unsigned ReadSse() {
    unsigned value = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}
void WriteSse(unsigned value) { __asm__ volatile("ldmxcsr %0" : : "m"(value)); }
unsigned short ReadX87() {
    unsigned short value = 0;
    __asm__ volatile("fnstcw %0" : "=m"(value));
    return value;
}
void WriteX87(unsigned short value) { __asm__ volatile("fldcw %0" : : "m"(value)); }

// Other bits pass through, so sticky exception flags (bits 0 to 5) alone never count as a
// difference: 0x9fc0 becomes 0x1f80, 0x1fa0 stays.
unsigned ExactSse(unsigned value) { return (value & ~kSseMustClear) | kSseMustSet; }
// 0x027f, 53-bit precision, becomes 0x037f.
unsigned short ExactX87(unsigned short value) {
    return static_cast<unsigned short>((value & ~kX87MustClear) | kX87MustSet);
}
#endif

}  // namespace

ExactFloatEnvironment::ExactFloatEnvironment() {
#if defined(__x86_64__) || defined(__i386__)
    sse_ = ReadSse();
    x87_ = ReadX87();
    if (ExactSse(sse_) != sse_) {
        WriteSse(ExactSse(sse_));
        changedSse_ = true;
    }
    if (ExactX87(x87_) != x87_) {
        WriteX87(ExactX87(x87_));
        changedX87_ = true;
    }
#endif
}

ExactFloatEnvironment::~ExactFloatEnvironment() {
#if defined(__x86_64__) || defined(__i386__)
    // Registers belong to a thread, so destruction must happen on the constructing one. The whole
    // saved value returns, dropping exception flags raised since.
    if (changedSse_) WriteSse(sse_);
    if (changedX87_) WriteX87(x87_);
#endif
}

FloatControl ReadFloatControl() {
#if defined(__x86_64__) || defined(__i386__)
    return {ReadSse(), ReadX87()};
#else
    return {};
#endif
}

// Loads the values uncorrected; a reserved MXCSR bit set in `control.sse` makes ldmxcsr fault.
void WriteFloatControl(const FloatControl& control) {
#if defined(__x86_64__) || defined(__i386__)
    WriteSse(control.sse);
    WriteX87(control.x87);
#else
    (void)control;
#endif
}

bool FloatEnvironmentIsExact() {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned sse = ReadSse();
    const unsigned short x87 = ReadX87();
    return ExactSse(sse) == sse && ExactX87(x87) == x87;
#else
    return true;
#endif
}

}  // namespace korvel
