// Dates and times as the grid shows and reads them: the process-wide
// formats, with years always in four digits, and a blank text for the
// initial value.
#ifndef KAVREL_COMPONENTS_SRC_MODELS_DATE_TIME_TEXT_H
#define KAVREL_COMPONENTS_SRC_MODELS_DATE_TIME_TEXT_H

#include <QDate>
#include <QString>
#include <QTime>

#include "kavrel/platform/format_settings.h"

namespace kavrel::detail {

// The current formats, a two-digit year pattern widened to four digits.
FormatSettings GridFormats();

// The forms a date or a time cell reads, for messages: ISO 8601 and the
// current format, as "YYYY-MM-DD or DD.MM.YYYY", "HH:MM:SS or HH:MM".
QString GridDateForms();
QString GridTimeForms();

// Read a date or a time typed into a cell; false when the text is not one.
bool TextToGridDate(const QString& text, QDate& date);
bool TextToGridTime(const QString& text, QTime& time);

}  // namespace kavrel::detail

#endif  // KAVREL_COMPONENTS_SRC_MODELS_DATE_TIME_TEXT_H
