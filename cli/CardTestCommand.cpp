// tellmo-cli card test ROOT [--json]: fills the card's free space with test
// files, reads them back from the card and tells how much truly holds data.
// Progress with the time left goes to standard error; Ctrl+C or SIGTERM
// stops the test, which leaves nothing on the card.
#include "Commands.h"

#include "CardTest.h"
#include "StopSignals.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

const char kUsage[] = "card test ROOT [--json]";

QJsonValue offsetValue(std::int64_t AOffset)
{
    return AOffset >= 0 ? QJsonValue(qint64(AOffset)) : QJsonValue();
}

} // namespace

int RunCardTestCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    QStringList args = AArgs;
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.size() != 1 || args.front().startsWith(QLatin1Char('-'))) {
        AErr << UsageLine(kUsage);
        return CliUsage;
    }
    const QString root = args.front();
    const std::atomic<bool> &stop = platform::WatchStopSignals();
    QElapsedTimer clock;
    clock.start();
    int shown = -1;
    TCardTestEvents events;
    events.progress = [&](std::int64_t ADone, std::int64_t ATotal) {
        const int percent = ATotal > 0 ? int(ADone * 100 / ATotal) : 0;
        if (percent / 5 == shown / 5 && shown >= 0)
            return;
        shown = percent;
        const QString left = TCardTest::TimeLeftText(CardTestSecondsLeft(ADone, ATotal, clock.elapsed()));
        AErr << percent << " %" << (left.isEmpty() ? QString() : QStringLiteral(", ") + left) << '\n';
        AErr.flush();
    };
    events.cancelled = [&stop] { return stop.load(); };

    AErr << TCardTest::StartText().arg(root) << '\n';
    AErr.flush();
    const TCardTestResult result = TCardTest::Run(root, events);
    if (json) {
        const QJsonObject object{{QStringLiteral("root"), root},
                                 {QStringLiteral("tested"), qint64(result.tested)},
                                 {QStringLiteral("good"), qint64(result.good)},
                                 {QStringLiteral("firstBad"), offsetValue(result.firstBad)},
                                 {QStringLiteral("cancelled"), result.cancelled},
                                 {QStringLiteral("sound"), result.Sound()}};
        AOut << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
    } else {
        AOut << TCardTest::ResultText(result, root) << '\n';
    }
    return result.Sound() ? CliOk : CliFailed;
}
