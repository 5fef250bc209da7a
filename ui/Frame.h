#pragma once

#include <exception>
#include <functional>

#include <QString>

namespace korvel {

// The title is derived from the executable's file name: the name without its
// directory, cut at the first ".", every character after the first lowered.
QString ApplicationTitleFrom(const QString& executablePath);
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The error box's text: a period is added when the message does not already
// end in "." or in a character that sorts before it ("!", ")", ...).
QString ErrorBoxText(const QString& message);

// How the error box is put on screen. Tests replace it to read the message
// instead of blocking on a modal box; an empty function restores the box.
using ErrorDisplay = std::function<void(const QString& caption, const QString& text)>;
void SetErrorDisplay(ErrorDisplay display);

// Shows one error that ended a handler: a mouse grab or pressed button is
// released first, then the box is shown with the application title.
void ShowError(const QString& message);

// The box's message for an error: the program's own errors say what they
// are; the library's words ("std::bad_alloc") mean nothing to a learner, so
// those get a plain sentence instead.
QString ErrorMessage(const std::exception& error);

// The message of the error being handled: call it only inside a catch.
QString CurrentErrorMessage();

// Every handler runs through this: Qt must never see an exception leave an
// event handler, and every error that ends a handler is shown exactly once.
template <typename Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(ErrorMessage(error));
    } catch (...) {
        ShowError(QStringLiteral("External exception"));
    }
}

// The separator a locale's decimal point gives: its one character, or "."
// when it is empty or longer than one character.
char32_t SeparatorFrom(const QString& decimalPoint);

// Sets the decimal separator from the system locale.
void ReadDecimalSeparator();

// Reads the separator again whenever the application is told that the
// regional settings changed (QEvent::LocaleChange).
void WatchLocaleChanges();

// Hint timing: shown after the pointer rests 500 ms on a control; each
// control with a hint keeps it up for 2500 ms (set where the hint is set).
void ConfigureHintTiming();

}  // namespace korvel
