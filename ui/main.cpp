/*
 * Hands the command line to StartKorvel and returns its result as the exit status.
 */
#include "ui/StartKorvel.h"

int main(int argc, char** argv) { return korvel::StartKorvel(argc, argv); }
