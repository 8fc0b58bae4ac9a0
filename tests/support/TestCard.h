// The removable card a test copies onto. On Linux a fake mount table shows
// a new folder as a USB card (TFakeMounts); on Windows it is the removable
// drive the test script maps into the Wine prefix (TELLMO_TEST_CARD_DRIVE,
// E: labelled KORT), emptied when the card is made and when it goes, so each
// test starts on a blank card. Wine keeps the drive's label in the file
// .windows-label at its root, which stays (WineLabelFile).
#pragma once

#include "FolderTree.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TFakeMounts;

// The file in which Wine keeps a drive's label: no file of the card's.
inline constexpr char WineLabelFile[] = ".windows-label";

// Every file and folder on a card below AFolder, relative, sorted; folders
// end in '/'. Wine's record of the card's label is none of the card's files.
inline QStringList CardTree(const QString &AFolder)
{
    QStringList tree = testsupport::FolderTree(AFolder, testsupport::TTreeFolders::Marked);
    tree.removeOne(QLatin1String(WineLabelFile));
    return tree;
}

class TTestCard
{
public:
    // AName names the card's folder on Linux, so that a test can give its
    // root blanks and commas; Windows' card is always E:, labelled KORT.
    explicit TTestCard(const QString &AName = QStringLiteral("KORT"));
    ~TTestCard();
    TTestCard(const TTestCard &) = delete;
    TTestCard &operator=(const TTestCard &) = delete;

    // The card's root as the program shows it, with a trailing '/'.
    QString root() const { return m_root; }

    // Adds a disk that is no card beside it and gives its root, with a
    // trailing '/': on Linux a fixed USB disk in the same mount table, on
    // Windows a new folder on the fixed drive that holds the temporary
    // folder. It goes with the card.
    QString addFixedDisk();

private:
    std::unique_ptr<TFakeMounts> m_mounts;
    std::unique_ptr<QTemporaryDir> m_fixed;
    QString m_root;
};
