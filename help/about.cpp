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

// A memo: no scroll bars, the text wraps at the box's edge.
QPlainTextEdit* MakeMemo(QWidget* parent, const QRect& place, const QFont& font, const QColor& text, HelpText body) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setGeometry(place);
    memo->setFont(font);
    SetColours(memo, text, Qt::black);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control rather than typing a tab.
    memo->setTabChangesFocus(true);
    memo->setPlainText(HelpTextBody(body));
    return memo;
}

// One of the read-only text pages: the whole page in one font, a vertical
// scroll bar only when the text is longer than the view.
QTextEdit* MakeTextView(QWidget* page, const QFont& font, HelpText body) {
    auto* view = new QTextEdit(page);
    view->setGeometry(8, 16, 633, 369);
    view->setFont(font);
    SetColours(view, Qt::white, Qt::black);
    view->setAcceptRichText(false);
    view->setPlainText(HelpTextBody(body));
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);

    // The pages are made when the window is first shown or one of its
    // controls is first reached (BuildPages).

    // Without a window manager the frame is nothing, so this is already the
    // outer size; under one the client shrinks by the frame on first show.
    move(kStartLeft, kStartTop);
    resize(kStartOuterWidth, kStartOuterHeight);
}

void TForm2::BuildPages() {
    if (pagesBuilt_) return;
    pagesBuilt_ = true;
    auto* client = new QWidget;

    auto* pages = new QTabWidget(client);
    PageControl1.control_ = pages;
    pages->setGeometry(16, 16, 657, 425);
    pages->setTabPosition(QTabWidget::North);
    client->setMinimumSize(pages->geometry().right() + 1, pages->geometry().bottom() + 1);

    QWidget* about = TabSheet1.control_ = new QWidget;
    QWidget* feedForward = TabSheet2.control_ = new QWidget;
    QWidget* backProp = TabSheet3.control_ = new QWidget;
    QWidget* introduction = TabSheet4.control_ = new QWidget;
    pages->addTab(about, QStringLiteral("About"));
    pages->addTab(feedForward, QStringLiteral("Feed Forward Algorithm"));
    pages->addTab(backProp, QStringLiteral("Back Propagation Algorithm"));
    pages->addTab(introduction, QStringLiteral("General Neural Network Information"));

    RichEdit1.control_ = MakeTextView(feedForward, ListingFont(), HelpText::FeedForward);
    RichEdit2.control_ = MakeTextView(backProp, ListingFont(), HelpText::BackProp);
    RichEdit3.control_ = MakeTextView(introduction, FormFont(), HelpText::Introduction);

    // About page, in stacking order: each later control lies over the
    // earlier ones.
    auto* shape = new TShape(ShapeKind::Ellipse, about);
    Shape1.control_ = shape;
    shape->setGeometry(304, 16, 321, 209);

    auto* label = new QLabel(QStringLiteral("Easter Egg!  ;>"), about);
    Label1.control_ = label;
    label->setFont(DesignedFont(QStringLiteral("MS Sans Serif"), 32, false));
    label->move(374, 97);
    label->adjustSize();
    label->hide();

    auto* credits = new QGroupBox(QStringLiteral("Credits"), about);
    GroupBox1.control_ = credits;
    credits->setGeometry(8, 8, 249, 217);

    // Memo1 belongs to the page, not the group box; it covers the box's
    // inside, 8 pixels in from its sides and bottom and 16 below its top.
    Memo1.control_ = MakeMemo(about, QRect(16, 24, 233, 193), FormFont(), Qt::cyan, HelpText::Credits);
    Memo1.control_->setReadOnly(true);

    auto* innerWorkings = new QGroupBox(QStringLiteral("Inner Workings"), about);
    GroupBox2.control_ = innerWorkings;
    innerWorkings->setGeometry(8, 256, 617, 129);

    Memo2.control_ =
        MakeMemo(innerWorkings, QRect(7, 17, 601, 104), DesignedFont(QStringLiteral("MS Sans Serif"), 13, false),
                 Qt::white, HelpText::InnerWorkings);

    QObject::connect(shape, &TShape::MouseDown, this, &TForm2::Shape1MouseDown);
    QObject::connect(shape, &TShape::MouseUp, this, &TForm2::Shape1MouseUp);

    pages->setCurrentWidget(about);
    scrollArea_->setWidget(client);
}

void TForm2::setVisible(bool visible) {
    if (visible) BuildPages();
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
