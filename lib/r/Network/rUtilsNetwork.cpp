// TrUtils' network helpers: the local address and whether an address
// answers. They live in a library of their own (r_network) so that the
// general library needs no Qt Network; a program that calls them links it.
#include "rUtils.h"

#include "rLogger.h"
#include "rTypesHelpers.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>

#include <memory>

QString TrUtils::GetLocalIPAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QStringLiteral("No. IP Address");
}

bool TrUtils::UrlExist(const QString &AURL, int ATimeoutMS)
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller::FromClassName(QStringLiteral("TrUtils")),
                                                 QStringLiteral("doUrlExists( %s )"), {Quoted(AURL)},
                                                 TrLogLevel::Debug);
    // The request runs on a thread of its own, so the caller really blocks and
    // no events of the caller's thread run in between.
    int status = 0;
    std::unique_ptr<QThread> worker(QThread::create([&status, AURL, ATimeoutMS]() {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(AURL)};
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("WTL"));
        request.setTransferTimeout(ATimeoutMS);
        std::unique_ptr<QNetworkReply> reply(manager.head(request));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }));
    worker->start();
    worker->wait();
    return trace->LogResult(status == 200).toBool();
}
