#include "help/about.h"

#include "help/Texts.h"
#include "widgets/DesignedFont.h"
#include "widgets/Shape.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace korvel {

TForm2* Form2 = nullptr;

namespace {

QFont FormFont() { return DesignedFont(QStringLiteral("MS Sans Serif"), 11, false); }
QFont ListingFont() { return DesignedFont(QStringLiteral("System"), 16, true); }

void SetColours(QWidget* widget, const QColor& text, const QColor& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// A memo: no scroll bars, the text wraps at the box's edge. Its font and
// text go in with the other pages' (FillMemo).
QPlainTextEdit* MakeMemo(QWidget* parent, const QRect& place, const QColor& text) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setGeometry(place);
    SetColours(memo, text, Qt::black);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control rather than typing a tab.
    memo->setTabChangesFocus(true);
    return memo;
}

void FillMemo(QPlainTextEdit* memo, const QFont& font, HelpText body) {
    memo->setFont(font);
    memo->setPlainText(HelpTextBody(body));
}

// One of the read-only text pages: the whole page in one font, a vertical
// scroll bar only when the text is longer than the view. Its font and text
// go in with the other pages' (FillTextView).
QTextEdit* MakeTextView(QWidget* page) {
    auto* view = new QTextEdit(page);
    view->setGeometry(8, 16, 633, 369);
    SetColours(view, Qt::white, Qt::black);
    view->setAcceptRichText(false);
    view->setReadOnly(true);
    // Read-only, but the reader may still move through and select the text
    // with the keyboard.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setTabChangesFocus(true);
    return view;
}

void FillTextView(QTextEdit* view, const QFont& font, HelpText body) {
    view->setFont(font);
    view->setPlainText(HelpTextBody(body));
}

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Help"));
    setFont(FormFont());
    // The help window must neither keep the program running nor end it:
    // the program ends when the trainer window closes, shown help or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The controls keep their places whatever the window's size; a window
    // smaller than them scrolls instead.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The keyboard starts on the page control's tabs, not on the scroller.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);

    PageControl1 = new QTabWidget(client);
    PageControl1->setGeometry(16, 16, 657, 425);
    PageControl1->setTabPosition(QTabWidget::North);
    client->setMinimumSize(PageControl1->geometry().right() + 1, PageControl1->geometry().bottom() + 1);

    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet4 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("About"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Feed Forward Algorithm"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Back Propagation Algorithm"));
    PageControl1->addTab(TabSheet4, QStringLiteral("General Neural Network Information"));

    Hold(RichEdit1, MakeTextView(TabSheet2));
    Hold(RichEdit2, MakeTextView(TabSheet3));
    Hold(RichEdit3, MakeTextView(TabSheet4));

    // About page, in stacking order: each later control lies over the
    // earlier ones.
    Shape1 = new TShape(ShapeKind::Ellipse, TabSheet1);
    Shape1->setGeometry(304, 16, 321, 209);

    Hold(Label1, new QLabel(QStringLiteral("Easter Egg!  ;>"), TabSheet1));
    Label1.control_->move(374, 97);
    Label1.control_->hide();

    GroupBox1 = new QGroupBox(QStringLiteral("Credits"), TabSheet1);
    GroupBox1->setGeometry(8, 8, 249, 217);

    // Memo1 belongs to the page, not the group box; it covers the box's
    // inside, 8 pixels in from its sides and bottom and 16 below its top.
    Hold(Memo1, MakeMemo(TabSheet1, QRect(16, 24, 233, 193), Qt::cyan));
    Memo1.control_->setReadOnly(true);

    GroupBox2 = new QGroupBox(QStringLiteral("Inner Workings"), TabSheet1);
    GroupBox2->setGeometry(8, 256, 617, 129);

    Hold(Memo2, MakeMemo(GroupBox2, QRect(7, 17, 601, 104), Qt::white));

    QObject::connect(Shape1, &TShape::MouseDown, this, &TForm2::Shape1MouseDown);
    QObject::connect(Shape1, &TShape::MouseUp, this, &TForm2::Shape1MouseUp);

    PageControl1->setCurrentWidget(TabSheet1);
    scrollArea_->setWidget(client);

    // Without a window manager the frame is nothing, so this is already the
    // outer size; under one the client shrinks by the frame on first show.
    move(kStartLeft, kStartTop);
    resize(kStartOuterWidth, kStartOuterHeight);
}

void TForm2::FillPages() {
    if (pagesFilled_) return;
    pagesFilled_ = true;
    FillTextView(RichEdit1.control_, ListingFont(), HelpText::FeedForward);
    FillTextView(RichEdit2.control_, ListingFont(), HelpText::BackProp);
    FillTextView(RichEdit3.control_, FormFont(), HelpText::Introduction);
    Label1.control_->setFont(DesignedFont(QStringLiteral("MS Sans Serif"), 32, false));
    Label1.control_->adjustSize();
    FillMemo(Memo1.control_, FormFont(), HelpText::Credits);
    FillMemo(Memo2.control_, DesignedFont(QStringLiteral("MS Sans Serif"), 13, false), HelpText::InnerWorkings);
}

void TForm2::setVisible(bool visible) {
    if (visible) FillPages();
    QWidget::setVisible(visible);
}

void TForm2::Shape1MouseDown() { Label1->setVisible(true); }

void TForm2::Shape1MouseUp() { Label1->setVisible(false); }

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a hidden window gets here: showing one that is shown already
    // does nothing, and must not take the focus from the trainer window.
    activateWindow();
    SettleOuterSize();
}

void TForm2::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A window manager tells the frame's size only once it has framed the
    // window, which it reports as a move.
    SettleOuterSize();
}

void TForm2::SettleOuterSize() {
    if (outerSizeSettled_ || !isVisible()) {
        return;
    }
    if (size() != QSize(kStartOuterWidth, kStartOuterHeight)) {
        // Resized before the frame was known: the user's size wins.
        outerSizeSettled_ = true;
        return;
    }
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0) {
        return;
    }
    outerSizeSettled_ = true;
    resize(kStartOuterWidth - frame.width(), kStartOuterHeight - frame.height());
    move(kStartLeft, kStartTop);
}

}  // namespace korvel
