#include "sheet/WorksheetFile.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "picture/NetworkPicture.h"

namespace korvel {

namespace {

constexpr std::array<WordRow<WorksheetFormat>, 3> kFormats{{
    {WorksheetFormat::Pdf, "pdf"},
    {WorksheetFormat::Html, "html"},
    {WorksheetFormat::Markdown, "md"},
}};

// The page's sizes, in millimetres of A4.
constexpr int kResolution = 600;  // dots per inch of the PDF's coordinates: fine enough for any line
constexpr double kPageWidth = 210.0, kPageHeight = 297.0;
constexpr double kLeft = 15.0, kRight = 195.0, kTop = 12.0, kBottom = 285.0;
constexpr double kGap = 2.0;
constexpr double kNameWidth = 38.0;  // wide enough for "delta (BiasWeight5)" and "ExpectedOutput" whole
constexpr double kBoxWidth = 40.0;   // a blank: at least 3.5 cm to write a 10-digit value in
constexpr double kBlankRow = 9.0;    // at least 0.8 cm: the box, and room under the formula to work in
constexpr double kBoxHeight = 7.5;
constexpr double kLineRow = 5.2;  // a given line
constexpr double kDrawingWidth = 80.0;
constexpr double kTextPoints = 10.0, kSmallPoints = 7.5, kTitlePoints = 14.0;
constexpr double kMillimetresPerPoint = 25.4 / 72.0;

// The drawing's names in the sheet's notation, in type that comes out at the
// body's 10 pt when the design page is drawn `millimetres` wide on paper
// (or, for a screen, that many CSS pixels of 1/96 inch).
PaperLabels DrawingLabels(TraceNotation notation, double millimetres) {
    PaperLabels paper;
    paper.pixels = kTextPoints * kMillimetresPerPoint * NetworkPicture::kDesignWidth / millimetres;
    const bool textbook = notation == TraceNotation::Textbook;
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const NetworkLink& l = NetworkLinks()[i];
        // The listing's "BiasWeight3" is too long for large type between the
        // nodes: the trainer's own label of the field, "BW3", stands for it.
        const std::string_view name = textbook ? l.symbol : l.shortName;
        paper.links[i] = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    for (std::size_t i = 0; i < kNodeCount; ++i) {
        const NetworkNode& n = NetworkNodes()[i];
        const std::string name = textbook             ? std::string(n.symbol)
                                 : n.id == Node::Bias ? std::string("Bias")
                                 : n.number < 3       ? std::string(n.outputName)
                                                      : "Node " + std::to_string(n.number);
        paper.nodes[i] = QString::fromStdString(name);
    }
    return paper;
}

// The network for a sheet, from its start values and with no value a blank
// asks for, painted as vectors into `area`, which is `millimetres` wide on
// the page (or on the screen, for the HTML).
void PaintSheetDrawing(QPainter& painter, const QRectF& area, const NetworkState& start, TraceNotation notation,
                       double millimetres) {
    const PaperLabels labels = DrawingLabels(notation, millimetres);
    PictureExtras answersLeftOut;
    answersLeftOut.nodeValues = false;
    answersLeftOut.paper = &labels;
    NetworkPicture(area, NetworkPicture::kPaperDesignHeight).Paint(painter, start, answersLeftOut);
}

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Text laid out on the page: a line may break at a space, never inside a
// name, and "σ′(net₄)" is one name, though a line may break before "(" after a prime.
QString Laid(std::string_view text) {
    QString out = Q(text);
    out.replace(QStringLiteral("′("), QStringLiteral("′\u2060("));
    return out;
}

// The bytes QPdfWriter makes go straight on to their file, so no sheet is
// held once it is written. An error from the file cannot pass through Qt's
// frames: it is kept, the writes after it are dropped, and it is raised
// again when the file is finished.
class SinkDevice : public QIODevice {
public:
    explicit SinkDevice(const ByteSink& sink) : sink_(sink) { open(QIODevice::WriteOnly); }
    void Raise() const {
        if (error_) std::rethrow_exception(error_);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (error_) return size;
        try {
            sink_(std::string_view(data, static_cast<std::size_t>(size)));
        } catch (...) {
            error_ = std::current_exception();
        }
        return size;
    }

private:
    const ByteSink& sink_;
    std::exception_ptr error_;
};

// One PDF file of sheets, laid out by hand on A4 so that every size is the
// one chosen: QTextDocument's layout of the sheet's HTML gave 7 pt type,
// words broken inside names, and a picture it could only take as an image.
class SheetPdf {
public:
    SheetPdf(const ByteSink& sink, std::string_view title) : device_(sink), writer_(&device_) {
        writer_.setTitle(Q(title));
        writer_.setCreator(QStringLiteral("korvel-lab"));
        writer_.setResolution(kResolution);
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                          QPageLayout::Millimeter));
        text_ = QFont(QStringLiteral("DejaVu Sans"));
        text_.setPointSizeF(kTextPoints);
        bold_ = text_;
        bold_.setBold(true);
        small_ = text_;
        small_.setPointSizeF(kSmallPoints);
        title_ = bold_;
        title_.setPointSizeF(kTitlePoints);
    }

    void Add(const SheetContent& c, const NetworkState& start, TraceNotation notation, bool key) {
        if (!painter_.isActive()) {
            painter_.begin(&writer_);
        } else {
            writer_.newPage();
        }
        y_ = kTop;
        Text(title_, kLeft, kRight, c.title);
        y_ += 1.0;
        Text(text_, kLeft, kRight, "Name: ________________________________    " + c.startLine);
        y_ += 1.0;
        Text(text_, kLeft, kRight, c.ruleSentence);
        y_ += 1.5;
        DefinitionsAndDrawing(c, start, notation);
        y_ += 2.0;
        Given(c);
        y_ += 3.0;
        Text(bold_, kLeft, kRight, c.commandTitle);
        // The key's pages break where the sheet's do, whichever words are longer.
        const double instruction = std::max(Height(text_, kRight - kLeft, WorksheetInstruction(false)),
                                            Height(text_, kRight - kLeft, WorksheetInstruction(true)));
        const double below = y_ + instruction;
        Text(text_, kLeft, kRight, c.instruction);
        y_ = below + 1.0;
        Lines(c, key);
        if (!c.stop.empty()) {
            Room(kLineRow * 2);
            Text(bold_, kLeft, kRight, c.stop);
        }
    }

    void Finish() {
        if (painter_.isActive()) painter_.end();
        device_.Raise();
    }

private:
    static double Px(double mm) { return mm * kResolution / 25.4; }
    QRectF Rect(double x0, double y0, double x1, double y1) const {
        return QRectF(QPointF(Px(x0), Px(y0)), QPointF(Px(x1), Px(y1)));
    }

    // The height in millimetres that text takes, wrapped at its spaces only.
    double Height(const QFont& font, double width, const std::string& text) {
        painter_.setFont(font);
        const QRectF r = painter_.boundingRect(Rect(0, 0, width, 1000), Qt::TextWordWrap, Laid(text));
        return r.height() * 25.4 / kResolution;
    }

    // Text at the cursor, wrapped between two edges; the cursor goes below it.
    void Text(const QFont& font, double x0, double x1, const std::string& text) {
        const double h = Height(font, x1 - x0, text);
        Room(h);
        painter_.setFont(font);
        painter_.setPen(Qt::black);
        painter_.drawText(Rect(x0, y_, x1, y_ + h + 1), Qt::TextWordWrap, Laid(text));
        y_ += h;
    }

    // A new page when what comes does not fit on this one.
    bool Room(double height) {
        if (y_ + height <= kBottom) return false;
        writer_.newPage();
        y_ = kTop;
        return true;
    }

    // The definitions in a box on the left, the drawing beside it.
    void DefinitionsAndDrawing(const SheetContent& c, const NetworkState& start, TraceNotation notation) {
        const double drawingHeight = kDrawingWidth * NetworkPicture::kPaperDesignHeight / NetworkPicture::kDesignWidth;
        const double box1 = kRight - kDrawingWidth - 3.0;
        const double inner0 = kLeft + 2.5, inner1 = box1 - 2.5;
        double h = 2.0 + Height(bold_, inner1 - inner0, c.definitionsTitle) + 1.0;
        for (const std::string& d : c.definitions) h += Height(text_, inner1 - inner0, "• " + d) + 0.6;
        h += 1.0;
        Room(std::max(h, drawingHeight));
        const double top = y_;
        painter_.setPen(QPen(Qt::black, Px(0.3)));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(Rect(kLeft, top, box1, top + h));
        y_ += 2.0;
        Text(bold_, inner0, inner1, c.definitionsTitle);
        y_ += 1.0;
        for (const std::string& d : c.definitions) {
            Text(text_, inner0, inner1, "• " + d);
            y_ += 0.6;
        }
        painter_.save();
        const double drawingTop = top + std::max(0.0, (h - drawingHeight) / 2);
        PaintSheetDrawing(painter_, Rect(kRight - kDrawingWidth, drawingTop, kRight, drawingTop + drawingHeight), start,
                          notation, kDrawingWidth);
        painter_.restore();
        y_ = top + std::max(h, drawingHeight);
    }

    // The values given, in three columns across the page.
    void Given(const SheetContent& c) {
        constexpr std::size_t kColumns = 3;
        const std::size_t rows = (c.given.size() + kColumns - 1) / kColumns;
        const double row = kLineRow;
        Room(6.0 + static_cast<double>(rows) * row);
        Text(bold_, kLeft, kRight, "Given");
        const double first = y_ + 0.5;
        const double column = (kRight - kLeft) / kColumns;
        const double valueAt = column * 0.65;
        for (std::size_t i = 0; i < c.given.size(); ++i) {
            const SheetGiven& g = c.given[i];
            const double cx = kLeft + static_cast<double>(i / rows) * column;
            const double cy = first + static_cast<double>(i % rows) * row;
            painter_.setPen(Qt::black);
            painter_.setFont(text_);
            QRectF used;
            painter_.drawText(Rect(cx, cy, cx + valueAt, cy + row), Qt::AlignLeft | Qt::AlignVCenter, Q(g.name), &used);
            if (const std::string& beside = g.listing.empty() ? g.drawingLabel : g.listing; !beside.empty()) {
                painter_.setFont(small_);
                painter_.drawText(
                    QRectF(used.right() + Px(1.0), Px(cy), Px(cx + valueAt) - used.right() - Px(1.0), Px(row)),
                    Qt::AlignLeft | Qt::AlignVCenter, Q(beside));
            }
            painter_.setFont(text_);
            painter_.drawText(Rect(cx + valueAt, cy, cx + column - 1.0, cy + row), Qt::AlignLeft | Qt::AlignVCenter,
                              Q(g.value));
            painter_.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), Px(0.15)));
            painter_.drawLine(QPointF(Px(cx), Px(cy + row)), QPointF(Px(cx + column - 2.0), Px(cy + row)));
        }
        y_ = first + static_cast<double>(rows) * row;
    }

    void Block(const std::string& name, bool continued) {
        Text(bold_, kLeft, kRight, continued ? name + " (continued)" : name);
        y_ += 0.5;
    }

    void Lines(const SheetContent& c, bool key) {
        const double formula0 = kLeft + kNameWidth + kGap;
        const double box0 = kRight - kBoxWidth;
        const double formula1 = box0 - kGap;
        for (const SheetLine& line : c.lines) {
            // A copy of a blank names what it copies, in small type, where a value would stand.
            // (small only when "same as delta (BiasWeight5)" would not fit on the line at 10 pt).
            const bool named = !line.blank && line.copy && line.value.rfind("same as ", 0) == 0;
            const bool oneLine = Height(text_, kBoxWidth - 1.5, line.value) < kLineRow - 0.5;
            const QFont& valueFont = named && !oneLine ? small_ : text_;
            const double textHeight =
                std::max({Height(text_, kNameWidth, line.name), Height(text_, formula1 - formula0, line.formula),
                          line.blank ? 0.0 : Height(valueFont, kBoxWidth - 1.5, line.value)});
            const double height = std::max(line.blank ? kBlankRow : kLineRow, textHeight + (line.blank ? 1.6 : 1.0));
            const bool newBlock = line.startsBlock;
            if (Room(height + (newBlock ? 7.0 : 0.0))) {
                Block(line.block, !newBlock);
            } else if (newBlock) {
                y_ += 1.0;
                Block(line.block, false);
            }
            painter_.setPen(QPen(Qt::black, Px(0.2)));
            painter_.setFont(text_);
            painter_.drawText(Rect(kLeft, y_ + 0.6, kLeft + kNameWidth, y_ + height), Qt::TextWordWrap, Q(line.name));
            painter_.drawText(Rect(formula0, y_ + 0.6, formula1, y_ + height), Qt::TextWordWrap, Laid(line.formula));
            const QRectF box = Rect(box0, y_ + (height - kBoxHeight) / 2, kRight, y_ + (height + kBoxHeight) / 2);
            if (line.blank) {
                painter_.setBrush(Qt::NoBrush);
                painter_.drawRect(box);
                if (key) {
                    // An either-rule key's second value may not fit the box at 10 pt.
                    const bool fits = Height(bold_, kBoxWidth - 3.0, line.value) < kBoxHeight / 1.5;
                    painter_.setFont(fits ? bold_ : small_);
                    painter_.setPen(Qt::black);
                    painter_.drawText(box.adjusted(Px(1.5), 0, 0, 0),
                                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, Q(line.value));
                }
            } else {
                painter_.setFont(valueFont);
                painter_.drawText(Rect(box0 + 1.5, y_ + 0.6, kRight, y_ + height), Qt::AlignLeft | Qt::TextWordWrap,
                                  Q(line.value));
            }
            painter_.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), Px(0.15)));
            painter_.drawLine(QPointF(Px(kLeft), Px(y_ + height)), QPointF(Px(kRight), Px(y_ + height)));
            y_ += height;
        }
    }

    SinkDevice device_;
    QPdfWriter writer_;
    QPainter painter_;
    QFont text_, bold_, small_, title_;
    double y_ = kTop;
};

}  // namespace

WordTable<WorksheetFormat> WorksheetFormatWords() { return kFormats; }

std::optional<WorksheetFormat> WorksheetFormatNamed(std::string_view name) {
    return FromWord(WorksheetFormatWords(), name);
}

std::string_view WorksheetSuffix(WorksheetFormat format) { return WordOf(WorksheetFormatWords(), format); }

std::string NetworkDrawingPng(const NetworkState& net, TraceNotation notation) {
    // Twice the design page: sharp when the sheet shows it at half that.
    QImage image(static_cast<int>(2 * NetworkPicture::kDesignWidth),
                 static_cast<int>(2 * NetworkPicture::kPaperDesignHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A CSS pixel is 1/96 inch: the HTML's width in millimetres.
        PaintSheetDrawing(painter, QRectF(QPointF(0, 0), QSizeF(image.size())), net, notation,
                          kWorksheetHtmlDrawingWidth * 25.4 / 96.0);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void WriteWorksheets(int count, const PageMaker& make, const WorksheetChoices& choices, WorksheetFormat format,
                     const ByteSink& sheets, const ByteSink* key) {
    WorksheetChoices sheetChoices = choices, keyChoices = choices;
    sheetChoices.key = false;
    keyChoices.key = true;
    if (format == WorksheetFormat::Pdf) {
        std::unique_ptr<SheetPdf> sheetPdf, keyPdf;
        for (int i = 0; i < count; ++i) {
            const WorksheetPage page = make(i);
            if (i == 0) {
                sheetPdf = std::make_unique<SheetPdf>(sheets, WorksheetTitle(page, false));
                if (key != nullptr) keyPdf = std::make_unique<SheetPdf>(*key, WorksheetTitle(page, true));
            }
            sheetPdf->Add(ContentOf(page, sheetChoices), page.start, choices.notation, false);
            if (keyPdf) keyPdf->Add(ContentOf(page, keyChoices), page.start, choices.notation, true);
        }
        if (sheetPdf) sheetPdf->Finish();
        if (keyPdf) keyPdf->Finish();
        return;
    }
    for (int i = 0; i < count; ++i) {
        WorksheetPage page = make(i);
        if (format == WorksheetFormat::Markdown) {
            sheets(WorksheetMarkdownPage(page, sheetChoices, i == 0));
            if (key != nullptr) (*key)(WorksheetMarkdownPage(page, keyChoices, i == 0));
            continue;
        }
        page.drawingPng = NetworkDrawingPng(page.start, choices.notation);
        if (i == 0) {
            sheets(WorksheetHtmlHead(WorksheetTitle(page, false)));
            if (key != nullptr) (*key)(WorksheetHtmlHead(WorksheetTitle(page, true)));
        }
        sheets(WorksheetHtmlPage(page, sheetChoices, i == 0));
        if (key != nullptr) (*key)(WorksheetHtmlPage(page, keyChoices, i == 0));
    }
    if (format == WorksheetFormat::Html) {
        sheets(WorksheetHtmlTail());
        if (key != nullptr) (*key)(WorksheetHtmlTail());
    }
}

std::string WorksheetBytes(std::vector<WorksheetPage> pages, const WorksheetChoices& choices, WorksheetFormat format) {
    std::string bytes;
    const ByteSink sink = [&](std::string_view piece) { bytes.append(piece); };
    const ByteSink none = [](std::string_view) {};
    const PageMaker make = [&](int i) { return pages[static_cast<std::size_t>(i)]; };
    const int count = static_cast<int>(pages.size());
    if (choices.key) {
        WriteWorksheets(count, make, choices, format, none, &sink);
    } else {
        WriteWorksheets(count, make, choices, format, sink, nullptr);
    }
    return bytes;
}

}  // namespace korvel
