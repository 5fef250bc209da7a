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
    QTextEdit* RichEdit1;
    QTextEdit* RichEdit2;
    QWidget* TabSheet4;
    QTextEdit* RichEdit3;
    QPlainTextEdit* Memo1;
    QGroupBox* GroupBox1;
    TShape* Shape1;
    QLabel* Label1;
    QGroupBox* GroupBox2;
    QPlainTextEdit* Memo2;

    void Shape1MouseDown();
    void Shape1MouseUp();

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
};

extern TForm2* Form2;

}  // namespace korvel
