// What a folder holds, for comparing a card or a folder with what a test
// expects: every entry below it (hidden ones too), relative to it, sorted.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace testsupport {

enum class TTreeFolders { Plain, Marked };

// With TTreeFolders::Marked each folder's path ends in "/".
inline QStringList FolderTree(const QString &AFolder, TTreeFolders AFolders = TTreeFolders::Plain)
{
    QStringList out;
    // System entries too: a link that leads nowhere is an entry of the folder.
    QDirIterator it(AFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const bool marked = AFolders == TTreeFolders::Marked && it.fileInfo().isDir();
        out << QDir(AFolder).relativeFilePath(it.filePath()) + (marked ? QStringLiteral("/") : QString());
    }
    out.sort();
    return out;
}

} // namespace testsupport
