#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace korvel {

// A widget of ours tells a screen reader more than a plain widget can only
// through an accessible interface of its own, which Qt makes through a
// factory asked with the object's class name. Installs, once for the
// process, the factory that gives every `Widget` (a Q_OBJECT class) an
// `Accessible` made from it; call it from the widget's constructor.
template <class Widget, class Accessible>
void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& key, QObject* object) -> QAccessibleInterface* {
            if (key == QLatin1String(Widget::staticMetaObject.className())) {
                if (auto* widget = qobject_cast<Widget*>(object)) return new Accessible(widget);
            }
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

}  // namespace korvel
