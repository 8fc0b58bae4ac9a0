// Turns a book's "ncc:revisionDate" text into a date.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Reads year-month-day with hyphens first (what DAISY 2.02 books write),
// then the locale's short date format; a null date when neither fits.
QDate ParseRevisionDate(const QString &AText, const QLocale &ALocale = QLocale());
