#pragma once

#include <QString>

#include <string>

// The one crossing between the engines' text (UTF-8 std::string) and Qt's: every window converts
// through these, so that no file keeps a converter of its own with its own idea of the encoding.
namespace ardela::ui {

inline QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

inline QString ToQString(const char* text)
{
    return QString::fromUtf8(text);
}

inline std::string ToStdString(const QString& text)
{
    return text.toStdString();
}

} // namespace ardela::ui
