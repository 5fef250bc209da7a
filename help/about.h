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

// One of the help window's pages or their controls, made with all the others
// the first time anything reaches one: through this member, which reads like
// the control's pointer, or by showing the window. Laying out the pages'
// long texts and loading their fonts is most of the window's making, and a
// session that never opens the help window never needs it.
template <typename Control>
class HelpPageControl {
public:
    explicit HelpPageControl(TForm2* form) : form_(form) {}

    Control* operator->() const { return Made(); }
    Control& operator*() const { return *Made(); }
    operator Control*() const { return Made(); }

private:
    friend class TForm2;

    Control* Made() const;

    TForm2* const form_;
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

    HelpPageControl<QTabWidget> PageControl1{this};
    HelpPageControl<QWidget> TabSheet1{this};
    HelpPageControl<QWidget> TabSheet2{this};
    HelpPageControl<QWidget> TabSheet3{this};
    HelpPageControl<QTextEdit> RichEdit1{this};
    HelpPageControl<QTextEdit> RichEdit2{this};
    HelpPageControl<QWidget> TabSheet4{this};
    HelpPageControl<QTextEdit> RichEdit3{this};
    HelpPageControl<QPlainTextEdit> Memo1{this};
    HelpPageControl<QGroupBox> GroupBox1{this};
    HelpPageControl<TShape> Shape1{this};
    HelpPageControl<QLabel> Label1{this};
    HelpPageControl<QGroupBox> GroupBox2{this};
    HelpPageControl<QPlainTextEdit> Memo2{this};

    void Shape1MouseDown();
    void Shape1MouseUp();

    // Makes the pages and their controls, once; showing the window or
    // reaching any of them does it first.
    void BuildPages();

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

    QScrollArea* scrollArea_;
    bool outerSizeSettled_ = false;
    bool pagesBuilt_ = false;
};

template <typename Control>
Control* HelpPageControl<Control>::Made() const {
    form_->BuildPages();
    return control_;
}

extern TForm2* Form2;

}  // namespace korvel
