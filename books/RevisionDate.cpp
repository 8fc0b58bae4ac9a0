#include "RevisionDate.h"

#include <QRegularExpression>

QDate ParseRevisionDate(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression isoDate(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch iso = isoDate.match(trimmed);
    if (iso.hasMatch()) {
        const QDate date(iso.captured(1).toInt(), iso.captured(2).toInt(), iso.captured(3).toInt());
        return date.isValid() ? date : QDate();
    }
    const QDate local = locale.toDate(trimmed, QLocale::ShortFormat);
    return local.isValid() ? local : QDate();
}
