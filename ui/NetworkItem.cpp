#include "ui/NetworkItem.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

#include "ui/AccessibleFactory.h"
#include "ui/DisplayText.h"

namespace korvel {

namespace {

// A screen reader asks a control for its value through its accessible
// interface; a plain widget has none to give. The value goes both ways a
// reader may ask: as text (the field's own, "0.6038"), and through the value
// interface as a number, which the desktop's bridge (AT-SPI) hands on as the
// control's Value, with the text beside it.
class NetworkItemAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit NetworkItemAccessible(NetworkItem* item)
        : QAccessibleWidget(
              item, item->Item().kind == PictureItem::Kind::Link ? QAccessible::Link : QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Item()->Value();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return Item()->NumericValue(); }
    void setCurrentValue(const QVariant&) override {}  // read only: a weight is edited in the trainer
    QVariant maximumValue() const override { return Item()->NumericValue(); }
    QVariant minimumValue() const override { return Item()->NumericValue(); }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    NetworkItem* Item() const { return static_cast<NetworkItem*>(widget()); }
};

}  // namespace

NetworkItem::NetworkItem(PictureItem item, QWidget* parent) : QWidget(parent), item_(item) {
    InstallAccessibleFactory<NetworkItem, NetworkItemAccessible>();
    setFocusPolicy(Qt::TabFocus);
    // The drawing handles the pointer: hover text, highlight and click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (item.kind == PictureItem::Kind::Link) {
        const NetworkLink& link = NetworkLinks()[item.index];
        setObjectName(Text(link.name));
        setAccessibleName(Text(link.name));
        setAccessibleDescription(QString::fromStdString(LinkTitle(link)));
    } else {
        const NetworkNode& node = NetworkNodes()[item.index];
        setObjectName(Text(node.name).remove(u' '));
        setAccessibleName(Text(node.name));
    }
}

void NetworkItem::SetValue(const QString& value, double numeric) {
    numeric_ = numeric;
    if (value == value_) return;
    value_ = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value_);
        QAccessible::updateAccessibility(&event);
    }
}

void NetworkItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit Activated(item_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NetworkItem::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    parentWidget()->update();
}

void NetworkItem::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    parentWidget()->update();
}

}  // namespace korvel
