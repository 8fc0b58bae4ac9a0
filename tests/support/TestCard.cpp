#include "TestCard.h"

#include <QDir>

#ifdef Q_OS_WIN
// Windows needs no fake mount table.
class FakeMounts
{};

namespace {

// Everything on the drive goes but its label; the drive itself stays.
void empty(const QString &ARoot)
{
    const QDir root(ARoot);
    for (const QFileInfo &entry :
         root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.fileName() == QLatin1String(WineLabelFile))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

TestCard::TestCard(const QString &)
    : m_root(QStringLiteral(TELLMO_TEST_CARD_DRIVE "/"))
{
    empty(m_root);
}

TestCard::~TestCard()
{
    empty(m_root);
}

QString TestCard::addFixedDisk()
{
    m_fixed = std::make_unique<QTemporaryDir>();
    return m_fixed->path() + QLatin1Char('/');
}
#else
#include "FakeMounts.h"

TestCard::TestCard(const QString &AName)
    : m_mounts(std::make_unique<FakeMounts>())
    , m_root(m_mounts->addCard(FakeMounts::Disk::RemovableUsb, AName).root)
{
}

TestCard::~TestCard() = default;

QString TestCard::addFixedDisk()
{
    return m_mounts->addCard(FakeMounts::Disk::FixedUsb, QStringLiteral("FAST")).root;
}
#endif
