/*
 * Provides the card in two ways, chosen when compiling. On Windows it is a real drive, emptied
 * before and after use, and an empty TFakeMounts completes the type that the header's unique_ptr
 * must delete. Elsewhere a fake mount table supplies both card and fixed disk.
 */
#include "TestCard.h"

#include <QDir>

#ifdef Q_OS_WIN
// Windows needs no fake mount table.
class TFakeMounts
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
        // isDir() follows links, so a link to a folder is removed as a file, leaving its target's
        // contents alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

TTestCard::TTestCard(const QString &)
    : m_root(QStringLiteral(TELLMO_TEST_CARD_DRIVE "/"))
{
    empty(m_root);
}

TTestCard::~TTestCard()
{
    empty(m_root);
}

QString TTestCard::addFixedDisk()
{
    m_fixed = std::make_unique<QTemporaryDir>();
    return m_fixed->path() + QLatin1Char('/');
}
#else
#include "FakeMounts.h"

// m_root is read from m_mounts, which must stay declared before it.
TTestCard::TTestCard(const QString &AName)
    : m_mounts(std::make_unique<TFakeMounts>())
    , m_root(m_mounts->addCard(TFakeMounts::TDisk::RemovableUsb, AName).root)
{
}

TTestCard::~TTestCard() = default;

QString TTestCard::addFixedDisk()
{
    return m_mounts->addCard(TFakeMounts::TDisk::FixedUsb, QStringLiteral("FAST")).root;
}
#endif
