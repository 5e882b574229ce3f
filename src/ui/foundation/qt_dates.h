#pragma once

#include "foundation/core/date_time.h"

#include <QDate>

// The crossing between the engines' dates and Qt's date edits, to the day.
namespace ardela::ui {

inline QDate EnQDate(foundation::TDateTime date)
{
    const auto parts = foundation::DecodeDate(date);
    return {parts.Year, parts.Month, parts.Day};
}

inline foundation::TDateTime EnDate(const QDate& date)
{
    return foundation::EncodeDate(date.year(), date.month(), date.day());
}

} // namespace ardela::ui
