// What a folder holds, for comparing a card or a folder with what a test
// expects: every entry below it (hidden ones too), relative to it, sorted.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace testsupport {

enum class TreeFolders { Plain, Marked };

// With TreeFolders::Marked each folder's path ends in "/".
inline QStringList FolderTree(const QString &AFolder, TreeFolders AFolders = TreeFolders::Plain)
{
    QStringList out;
    QDirIterator it(AFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const bool marked = AFolders == TreeFolders::Marked && it.fileInfo().isDir();
        out << QDir(AFolder).relativeFilePath(it.filePath()) + (marked ? QStringLiteral("/") : QString());
    }
    out.sort();
    return out;
}

} // namespace testsupport
