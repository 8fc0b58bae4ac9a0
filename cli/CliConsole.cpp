/*
 * Turns values and run reports into lines of text. The notifier and the progress class write to
 * the stream they were given and flush after each line, so a long run can be followed as it goes.
 * SetProgress prints nothing: it stores the position that the next new file name is printed with.
 */
#include "CliConsole.h"

#include <QTextStream>

QString CliCell(const QString &AValue)
{
    QString out;
    out.reserve(AValue.size());
    for (const QChar c : AValue) {
        switch (c.unicode()) {
        // Escaping the backslash itself keeps the result reversible: a typed backslash and "t"
        // stay distinct from a real tab.
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TCliNotifier::doShowNotification(const QString &ATitle, const QString &ABody, const QString &)
{
    FBodies.append(ABody);
    FErr << ATitle << ": " << ABody << Qt::endl;
}

void TCliProgress::SetStep(const QString &AStep)
{
    FErr << AStep << Qt::endl;
    // Forgetting the name lets a new step report the same file again.
    FFileName.clear();
}

void TCliProgress::SetFileName(const QString &AFileName)
{
    // Reports repeat while a file is written; a line per file is enough.
    if (AFileName.isEmpty() || AFileName == FFileName)
        return;
    FFileName = AFileName;
    // An unknown total gives 0 instead of a division by zero; 50 of 200 gives 25.
    const int percent = FMaximum > 0 ? int(FPosition * 100 / FMaximum) : 0;
    FErr << "  " << percent << "% " << AFileName << Qt::endl;
}

void TCliProgress::Notice(const QString &ANotice)
{
    FErr << ANotice << Qt::endl;
}

void TCliProgress::SetProgress(std::int64_t APosition, std::int64_t AMaximum)
{
    FPosition = APosition;
    FMaximum = AMaximum;
}
