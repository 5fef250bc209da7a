#pragma once

#include <string_view>

#include <QString>

#include "text/FieldNumber.h"

namespace korvel {

// A number as the trainer's fields show it.
inline QString Number(float value) { return QString::fromStdString(FormatFieldNumber(value)); }

// The engine's and the text layer's UTF-8 for a control.
inline QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace korvel
