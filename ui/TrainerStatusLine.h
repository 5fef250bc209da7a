#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>

#include <array>

namespace korvel {

class TrainerFace;

// The line under the trainer's client area: the verdict of the current
// training set after every command, load and field committed, and after a
// training run what it did and what to do next (VerdictLine).
class TrainerStatusLine : public QLabel {
    Q_OBJECT

public:
    TrainerStatusLine(TrainerFace& trainer, QWidget* parent);

    // The label's own answer, kept for the few widths the status bar and
    // FitHeight ask about again and again (each one lays the text out anew).
    int heightForWidth(int width) const override;

signals:
    // The line says something else, and may need another height.
    void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh();
    void FitHeight();

    // What a height was laid out for; any other text, font, margins or
    // wrapping forgets every kept height.
    struct LaidOut {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        bool wordWrap = false;
        Qt::Alignment alignment;

        bool operator==(const LaidOut&) const = default;
    };
    struct KeptHeight {
        int width = -1;
        int height = 0;
    };

    TrainerFace& trainer_;
    mutable LaidOut laidOut_;
    mutable std::array<KeptHeight, 4> heights_{};
    mutable std::size_t nextHeight_ = 0;
};

}  // namespace korvel
