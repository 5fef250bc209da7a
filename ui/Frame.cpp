#include "ui/Frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTimer>
#include <QWidget>

#include <new>

#include "engine/Errors.h"
#include "text/FieldNumber.h"
#include "ui/Hook.h"

namespace korvel {

namespace {

QString& Title() {
    static QString title;
    return title;
}

void ShowErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    // Every window of the program waits for OK, not only the one behind the box.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

Hook<ErrorDisplay>& Display() {
    static Hook<ErrorDisplay> display(ShowErrorBox);
    return display;
}

// A button pressed when the error struck never sees its release (the box
// takes the mouse), so it would stay drawn down; release it by hand.
void ReleaseMouse() {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isDown()) {
                button->setDown(false);
            }
        }
    }
}

class LocaleWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LocaleChange && watched == qApp) {
            ReadDecimalSeparator();
        }
        return false;
    }
};

class HintTimingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) {
            return 500;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A field left by a click on a button commits before the press reaches the
// button. When that commit fails, the press must not go on to the button
// after the box is closed: the command would run although the click is
// what the error ended, and the button would wait for a release that the
// box has already taken. Application filters see a press only after the
// focus has moved, so this one can still drop it.
class PressAfterError : public QObject {
public:
    using QObject::QObject;

    void Arm() {
        armed_ = true;
        // Disarmed once the event being dispatched has finished.
        QTimer::singleShot(0, this, [this] { armed_ = false; });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!armed_) {
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                armed_ = false;
                return true;
            default:
                return false;
        }
    }

private:
    bool armed_ = false;
};

PressAfterError& PressFilter() {
    static PressAfterError* filter = [] {
        auto* f = new PressAfterError(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    return *filter;
}

}  // namespace

QString ApplicationTitleFrom(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

QString ErrorMessage(const std::exception& error) {
    if (dynamic_cast<const Error*>(&error) != nullptr) {
        return QString::fromUtf8(error.what());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return QStringLiteral("Not enough memory to finish the command");
    }
    return QStringLiteral("The command failed because of an internal error");
}

QString CurrentErrorMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return ErrorMessage(error);
    } catch (...) {
        return QStringLiteral("External exception");
    }
}

void SetErrorDisplay(ErrorDisplay display) { Display().Set(std::move(display)); }

void ShowError(const QString& message) {
    // A button held down now is a press still being dispatched.
    const bool duringPress = QGuiApplication::mouseButtons() != Qt::NoButton;
    ReleaseMouse();
    const QString text = ErrorBoxText(message);
    Display()(Title(), text);
    if (duringPress) {
        PressFilter().Arm();
    }
}

char32_t SeparatorFrom(const QString& decimalPoint) {
    const QList<uint> characters = decimalPoint.toUcs4();
    return characters.size() == 1 ? static_cast<char32_t>(characters.front()) : U'.';
}

void ReadDecimalSeparator() { SetDecimalSeparator(SeparatorFrom(QLocale::system().decimalPoint())); }

void WatchLocaleChanges() {
    // Only events sent to the application object itself are looked at.
    qApp->installEventFilter(new LocaleWatcher(qApp));
}

void ConfigureHintTiming() {
    // Wraps the style in use, so a style chosen with -style stays in force.
    QApplication::setStyle(new HintTimingStyle(QApplication::style()->name()));
}

}  // namespace korvel
