#pragma once

#include "foundation/core/date_time.h"

#include <QDate>

// The crossing between the engines' dates and Qt's calendar days: the day only, the time of day
// left behind.
namespace ardela::ui {

inline QDate VersQDate(foundation::TDateTime date)
{
    const auto parts = foundation::DecodeDate(date);
    return {parts.Year, parts.Month, parts.Day};
}

inline foundation::TDateTime VersTDateTime(const QDate& date)
{
    return foundation::EncodeDate(date.year(), date.month(), date.day());
}

} // namespace ardela::ui
