#include "ui/Working.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "config/SafeFile.h"
#include "engine/Errors.h"
#include "ui/Frame.h"
#include "text/TraceText.h"

namespace korvel {

namespace {

constexpr int kStartWidth = 680;
constexpr int kStartHeight = 560;
constexpr int kGapToTrainer = 8;

bool IsCsvName(const QString& name) { return name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

}  // namespace

TWorkingForm::TWorkingForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("WorkingForm"));
    setWindowTitle(QStringLiteral("Working"));
    // Like the help window, it neither keeps the program running nor ends it.
    setAttribute(Qt::WA_QuitOnClose, false);

    TraceView = new QPlainTextEdit(this);
    TraceView->setObjectName(QStringLiteral("TraceView"));
    TraceView->setAccessibleName(QStringLiteral("Working of the last command"));
    // The columns of a block line up only in a fixed-width face, and a
    // wrapped line would break them.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    TraceView->setFont(fixed);
    TraceView->setLineWrapMode(QPlainTextEdit::NoWrap);
    TraceView->setReadOnly(true);
    // Read-only, yet with a caret: the keyboard (and a screen reader
    // following it) moves through the trace line by line.
    TraceView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TraceView->setTabChangesFocus(true);

    // Above the text, so that Tab from the text still goes on to the buttons.
    NotationBox = new QComboBox(this);
    NotationBox->setObjectName(QStringLiteral("NotationBox"));
    NotationBox->addItem(QStringLiteral("Listing"), static_cast<int>(TraceNotation::Listing));
    NotationBox->addItem(QStringLiteral("Textbook"), static_cast<int>(TraceNotation::Textbook));
    NotationBox->setAccessibleName(QStringLiteral("Notation"));
    NotationBox->setToolTip(
        QStringLiteral("Listing: the program's own names (OutError, delta). Textbook: a course's symbols (δ₅, Δw), "
                       "with a note where Korvel's rule is not the textbook's and what the textbook's gives."));
    auto* notationLabel = new QLabel(QStringLiteral("&Notation:"), this);
    notationLabel->setBuddy(NotationBox);

    CopyButton = new QPushButton(QStringLiteral("&Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(QStringLiteral("Puts the whole working on the clipboard as plain text."));
    SaveButton = new QPushButton(QStringLiteral("&Save..."), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setToolTip(QStringLiteral("Saves the working as a Markdown worksheet (.md) or as CSV (.csv)."));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CopyButton);
    buttons->addWidget(SaveButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* notation = new QHBoxLayout;
    notation->addWidget(notationLabel);
    notation->addWidget(NotationBox);
    notation->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(notation);
    layout->addWidget(TraceView);
    layout->addLayout(buttons);
    setTabOrder(NotationBox, TraceView);
    setTabOrder(TraceView, CopyButton);
    setTabOrder(CopyButton, SaveButton);
    setTabOrder(SaveButton, CloseButton);
    TraceView->setFocus();  // the window opens on the text, ready for the arrows

    connect(NotationBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([this, index] { SetNotation(static_cast<TraceNotation>(NotationBox->itemData(index).toInt())); });
    });
    connect(CopyButton, &QPushButton::clicked, this, [this] { Guarded([this] { CopyClick(); }); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(kStartWidth, kStartHeight);
    ShowNothing(QStringLiteral("Forward, BackProp, Cycle or a training run shows here every value it stores."));
}

void TWorkingForm::ShowTrace(std::string_view command, const Trace& trace, const QString& error,
                             std::string_view trainingSet) {
    command_ = command;
    trainingSet_ = trainingSet;
    trace_ = trace;
    error_ = trace.Failed() ? QString() : error;
    hasTrace_ = true;
    RenderTrace();
    CopyButton->setEnabled(true);
    SaveButton->setEnabled(true);
}

void TWorkingForm::SetNotation(TraceNotation notation) {
    const int index = NotationBox->findData(static_cast<int>(notation));
    if (NotationBox->currentIndex() != index) {
        NotationBox->setCurrentIndex(index);  // whose signal comes back here
        return;
    }
    if (notation == notation_) return;
    notation_ = notation;
    if (hasTrace_) RenderTrace();
}

void TWorkingForm::RenderTrace() {
    std::string text = TraceText({TracedCommand{command_, 0, &trace_, trainingSet_, notation_}});
    if (!error_.isEmpty()) {
        text += "\nStopped: " + ErrorBoxText(error_).toStdString() + "\n";
    }
    text_ = QString::fromStdString(text);
    TraceView->setPlainText(text_);
}

void TWorkingForm::ShowNothing(const QString& why) {
    hasTrace_ = false;
    trace_.Clear();
    error_.clear();
    text_ = why + u'\n';
    TraceView->setPlainText(why);
    CopyButton->setEnabled(false);
    SaveButton->setEnabled(false);
}

QString TWorkingForm::Text() const { return text_; }

void TWorkingForm::CopyClick() { QApplication::clipboard()->setText(Text()); }

void TWorkingForm::SaveClick() {
    if (!hasTrace_) {
        return;
    }
    const QString name = ChooseFile();
    if (name.isEmpty()) {
        return;
    }
    const std::vector<TracedCommand> commands{TracedCommand{command_, 0, &trace_, trainingSet_, notation_}};
    std::string content;
    if (IsCsvName(name)) {
        content = TraceCsv(commands);
    } else {
        content = TraceMarkdown(commands);
        if (!error_.isEmpty()) {
            content += "\n**Stopped: " + ErrorBoxText(error_).toStdString() + "**\n";
        }
    }
    const std::string path = QFile::encodeName(name).toStdString();
    try {
        WriteWholeFileSafely(path, content);
    } catch (const FileError& error) {
        throw Error("Cannot save working to '" + name.toStdString() + "': " + error.what());
    }
}

void TWorkingForm::SetFileChooser(WorkingFileChooser chooser) { chooser_ = std::move(chooser); }

QString TWorkingForm::ChooseFile() {
    if (chooser_) {
        return chooser_(this);
    }
    QFileDialog dialog(this, QStringLiteral("Save Working"), QString(), QStringLiteral("Markdown (*.md);;CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("SaveWorkingDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("md"));
    // A name typed without its suffix gets the one of the chosen type.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.csv")) ? QStringLiteral("csv")
                                                                         : QStringLiteral("md"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().front();
}

void TWorkingForm::Open() {
    if (!placed_) {
        placed_ = true;
        PlaceBesideParent();
    }
    show();
    raise();
    activateWindow();
}

void TWorkingForm::PlaceBesideParent() {
    // First shown beside the trainer, so that both are read together; where
    // the screen has no room for that, at the screen's right edge. Afterwards
    // it keeps the place it was given.
    const QWidget* trainer = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (trainer == nullptr) {
        return;
    }
    const QRect beside = trainer->frameGeometry();
    const QScreen* screen = trainer->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    // As tall as the trainer, so the two read as a pair.
    resize(width(), std::max(trainer->height(), minimumSizeHint().height()));
    QPoint place(beside.right() + 1 + kGapToTrainer, beside.top());
    if (available.isValid() && place.x() + frameGeometry().width() > available.right() + 1) {
        place.setX(std::max(available.left(), available.right() + 1 - frameGeometry().width()));
    }
    move(place);
}

}  // namespace korvel
