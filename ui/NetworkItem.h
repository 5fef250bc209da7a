#pragma once

#include <QString>
#include <QWidget>

#include "picture/NetworkPicture.h"

namespace korvel {

// One link or node of the drawing as a control of its own: it stands over
// its label or node, takes the keyboard focus in the Tab order, and tells
// assistive tools its name ("Weight1") and value ("0.6038"). The drawing
// paints it; the pointer goes through it to the drawing.
class NetworkItem : public QWidget {
    Q_OBJECT

public:
    NetworkItem(PictureItem item, QWidget* parent);
    PictureItem Item() const { return item_; }
    // The accessible value: the field text of the weight, or of the node's output.
    QString Value() const { return value_; }
    // The same value as a number, for the accessible value interface.
    double NumericValue() const { return numeric_; }
    void SetValue(const QString& value, double numeric);

signals:
    void Activated(PictureItem item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    PictureItem item_;
    QString value_;
    double numeric_ = 0.0;
};

}  // namespace korvel
