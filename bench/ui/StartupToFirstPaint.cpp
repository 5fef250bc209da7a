// The korvel program, ended once the trainer window has been painted for the
// first time, so bench/ui/startup.sh can time start-up as a whole process.
// Only this benchmark program has the hook; the shipped korvel has none.
#include "bench/ui/QuitAfterFirstPaint.h"
#include "ui/StartKorvel.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    return korvel::StartKorvel(
        argc, argv, [] { korvel::Form1->installEventFilter(new korvel::QuitAfterFirstPaint(korvel::Form1)); });
}
