#include "sheet/WorksheetFile.h"

#include <array>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include "picture/NetworkPicture.h"

namespace korvel {

namespace {

constexpr std::array<WordRow<WorksheetFormat>, 3> kFormats{{
    {WorksheetFormat::Pdf, "pdf"},
    {WorksheetFormat::Html, "html"},
    {WorksheetFormat::Markdown, "md"},
}};

constexpr int kPdfResolution = 300;  // dots per inch: crisp lines, a modest file

}  // namespace

WordTable<WorksheetFormat> WorksheetFormatWords() { return kFormats; }

std::optional<WorksheetFormat> WorksheetFormatNamed(std::string_view name) {
    return FromWord(WorksheetFormatWords(), name);
}

std::string_view WorksheetSuffix(WorksheetFormat format) { return WordOf(WorksheetFormatWords(), format); }

std::string NetworkDrawingPng(const NetworkState& net) {
    // Twice the design page: sharp when the sheet shows it at half that.
    QImage image(static_cast<int>(2 * NetworkPicture::kDesignWidth),
                 static_cast<int>(2 * NetworkPicture::kDesignHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PictureExtras answersLeftOut;
        answersLeftOut.nodeValues = false;
        NetworkPicture(QRectF(QPointF(0, 0), QSizeF(image.size()))).Paint(painter, net, answersLeftOut);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string PdfFromHtml(const std::string& html, std::string_view title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        pdf.setCreator(QStringLiteral("korvel-lab"));
        pdf.setResolution(kPdfResolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 10, 12, 10),
                                      QPageLayout::Millimeter));
        // Laid out in the writer's own units on its page, so that print()
        // keeps the page's margins instead of adding its own.
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&pdf);
        document.setHtml(QString::fromStdString(html));
        document.setPageSize(pdf.pageLayout().paintRectPixels(kPdfResolution).size());
        document.print(&pdf);
    }
    return bytes.toStdString();
}

std::string WorksheetBytes(std::vector<WorksheetPage> pages, const WorksheetChoices& choices, WorksheetFormat format) {
    if (format == WorksheetFormat::Markdown) return WorksheetMarkdown(pages, choices);
    for (WorksheetPage& page : pages) page.drawingPng = NetworkDrawingPng(page.start);
    const std::string html = WorksheetHtml(pages, choices);
    if (format == WorksheetFormat::Html) return html;
    return PdfFromHtml(html, pages.empty() ? "Korvel worksheet" : WorksheetTitle(pages.front(), choices.key));
}

}  // namespace korvel
