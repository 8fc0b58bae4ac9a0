#include "Announcer.h"

#include "ScreenReader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
const QString NoticeName = QStringLiteral("announcementNotice");
constexpr int NoticeLifetimeMs = 30000;

QAccessibleInterface *NoticeFactory(const QString &AClassName, QObject *AObject)
{
    if (AClassName == QLatin1String("QWidget") && AObject && AObject->objectName() == NoticeName)
        return new QAccessibleWidget(static_cast<QWidget *>(AObject), QAccessible::Notification);
    return nullptr;
}
#endif

} // namespace

TAnnouncer::TAnnouncer(QWidget *AWindow)
    : QObject(AWindow)
    , FWindow(AWindow)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    static const bool installed = [] {
        QAccessible::installFactory(NoticeFactory);
        return true;
    }();
    Q_UNUSED(installed);
#endif
}

void TAnnouncer::Announce(const QString &AText)
{
    if (AText.trimmed().isEmpty())
        return;
    FLastText = AText;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(FWindow, AText);
    QAccessible::updateAccessibility(&event);
#else
    // The notification a screen reader speaks when it shows: its name is
    // the sentence. One for each sentence, as the reader asks for the name
    // only when it comes to the event, by which time the next sentence may
    // be out; it lives long enough for a slow reader to ask. One pixel
    // without a look of its own, so nobody sees it and no click lands on
    // it; it never takes the focus.
    auto *notice = new QWidget(FWindow);
    notice->setObjectName(NoticeName);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setGeometry(0, 0, 1, 1);
    notice->setAccessibleName(AText);
    notice->show();
    QTimer::singleShot(NoticeLifetimeMs, notice, &QObject::deleteLater);
    platform::RaiseScreenReaderAnnouncement(std::uintptr_t(FWindow->window()->internalWinId()), AText.toStdString());
#endif
    emit Announced(AText);
}
