#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTextEdit;

namespace korvel {

class TShape;
class TForm2;

// One of the help pages' controls whose text and font go in the first time
// anything reaches it: through this member, which reads like the control's
// pointer, or by showing the window. Laying out the pages' long texts and
// loading their fonts is most of the window's making, and a session that
// never opens the help window never needs it.
template <typename Control>
class HelpPageControl {
public:
    Control* operator->() const { return Filled(); }
    Control& operator*() const { return *Filled(); }
    operator Control*() const { return Filled(); }

private:
    friend class TForm2;

    Control* Filled() const;

    TForm2* form_ = nullptr;
    Control* control_ = nullptr;
};

// The help window: credits, a note on where the code is, the two routine
// listings and an introduction to neural networks. A resizable tool window,
// created hidden; closing it only hides it, so everything in it (page,
// scroll positions, text typed into Memo2) is there when it is shown again.
class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    HelpPageControl<QTextEdit> RichEdit1;
    HelpPageControl<QTextEdit> RichEdit2;
    QWidget* TabSheet4;
    HelpPageControl<QTextEdit> RichEdit3;
    HelpPageControl<QPlainTextEdit> Memo1;
    QGroupBox* GroupBox1;
    TShape* Shape1;
    HelpPageControl<QLabel> Label1;
    QGroupBox* GroupBox2;
    HelpPageControl<QPlainTextEdit> Memo2;

    void Shape1MouseDown();
    void Shape1MouseUp();

    // Puts in the pages' texts and fonts and sizes the label to its caption,
    // once; showing the window or reaching a page's control does it first.
    void FillPages();

    void setVisible(bool visible) override;

    // The window's place and outer size (frame included) when first shown.
    static constexpr int kStartLeft = 285;
    static constexpr int kStartTop = 115;
    static constexpr int kStartOuterWidth = 698;
    static constexpr int kStartOuterHeight = 488;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void SettleOuterSize();

    template <typename Control>
    void Hold(HelpPageControl<Control>& member, Control* control) {
        member.form_ = this;
        member.control_ = control;
    }

    QScrollArea* scrollArea_;
    bool outerSizeSettled_ = false;
    bool pagesFilled_ = false;
};

template <typename Control>
Control* HelpPageControl<Control>::Filled() const {
    form_->FillPages();
    return control_;
}

extern TForm2* Form2;

}  // namespace korvel
