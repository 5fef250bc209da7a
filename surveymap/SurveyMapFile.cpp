/*
 * Saves a survey's map as a PNG: the constructor opens the output, so a bad path fails before any
 * drawing, and Write encodes the picture in memory before writing and committing it. A FileError
 * from either step leaves as an Error naming the map's file.
 */
#include "surveymap/SurveyMapFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "files/OutputFile.h"
#include "files/SafeFile.h"
#include "surveymap/SurveyMap.h"

namespace korvel {

SurveyMapWriter::SurveyMapWriter(const QString& file) : file_(file) {
    try {
        out_ = OpenOutputFile(QFile::encodeName(file).toStdString());
    } catch (const FileError& error) {
        Fail(QString::fromUtf8(error.what()));
    }
}

// SafeFileWriter is only forward-declared in the header and unique_ptr needs the complete type to
// delete it, so the destructor is defined here.
SurveyMapWriter::~SurveyMapWriter() = default;

void SurveyMapWriter::Fail(const QString& reason) const {
    throw Error("Cannot save map to '" + file_.toStdString() + "': " + reason.toStdString());
}

void SurveyMapWriter::Write(const Survey& survey, MapKind kind) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(RenderSurveyMap(survey, kind))) Fail(writer.errorString());
    try {
        out_->Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        out_->Commit();
    } catch (const FileError& error) {
        Fail(QString::fromUtf8(error.what()));
    }
}

void SaveSurveyMap(const QString& file, const Survey& survey, MapKind kind) {
    SurveyMapWriter(file).Write(survey, kind);
}

}  // namespace korvel
