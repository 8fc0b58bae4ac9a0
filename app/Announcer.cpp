#include "Announcer.h"

#include "ScreenReader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
const QString NoticeName = QStringLiteral("announcementNotice");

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
    // The notification a screen reader speaks when it shows: its name is
    // the sentence. One pixel without a look of its own, so nobody sees it
    // and no click lands on it; it never takes the focus.
    FNotice = new QWidget(AWindow);
    FNotice->setObjectName(NoticeName);
    FNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    FNotice->setFocusPolicy(Qt::NoFocus);
    FNotice->setGeometry(0, 0, 1, 1);
    FNotice->hide();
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
    // Hidden and shown again, so that it becomes showing for every sentence,
    // the same one again included.
    FNotice->hide();
    FNotice->setAccessibleName(AText);
    FNotice->raise();
    FNotice->show();
    platform::RaiseScreenReaderAnnouncement(std::uintptr_t(FWindow->window()->internalWinId()), AText.toStdString());
#endif
    emit Announced(AText);
}
