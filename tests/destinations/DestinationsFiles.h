// Files of the destination tests that need no card of their own: archives
// damaged on purpose, the trees and contents of folders on a card, and a
// card filled with books and other files.
#pragma once

#include "BookGenerator.h"
#include "TestCard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Flips one byte of the stored entry whose content begins with `marker`,
// leaving the recorded CRC as it was.
inline void SpoilStoredEntry(const QString &AZipPath, const QByteArray &AMarker)
{
    QVERIFY(testsupport::SpoilStoredEntry(AZipPath, AMarker));
}

// The fields of an entry's headers that a damaged or foreign archive can
// carry: each is written into the local header and the central directory.
enum class TZipField { Flags, Method, UncompressedSize };

// Sets AField of the entry named AName in both its headers.
inline void PatchZipEntry(const QString &AZipPath, const QByteArray &AName, TZipField AField, quint32 AValue)
{
    QFile file(AZipPath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const auto put = [&](qsizetype AAt, int AWidth) {
        for (int i = 0; i < AWidth; ++i)
            bytes[AAt + i] = char((AValue >> (8 * i)) & 0xFF);
    };
    int patched = 0;
    for (qsizetype at = 0; (at = bytes.indexOf("PK", at)) >= 0; ++at) {
        const bool local = bytes.mid(at, 4) == QByteArray("PK\x03\x04", 4);
        const bool central = bytes.mid(at, 4) == QByteArray("PK\x01\x02", 4);
        const qsizetype nameAt = at + (local ? 30 : 46);
        if (!(local || central) || bytes.mid(nameAt, AName.size()) != AName)
            continue;
        const qsizetype base = central ? at + 2 : at; // the central header has one more field in front
        switch (AField) {
        case TZipField::Flags:
            put(base + 6, 2);
            break;
        case TZipField::Method:
            put(base + 8, 2);
            break;
        case TZipField::UncompressedSize:
            put(base + 22, 4);
            break;
        }
        ++patched;
    }
    QCOMPARE(patched, 2);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadAll(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool WriteAll(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    return file.open(QIODevice::WriteOnly) && file.write(AData) == AData.size();
}

// A card with two books, a file beside them in "$VRDTB", another folder of
// the card's layout and files of the user's own; each file's content tells
// an untouched file from a rewritten one.
inline void FillCard(const QString &ARoot)
{
    WriteAll(ARoot + "$VRDTB/01 - A - x/ncc.html", "a");
    WriteAll(ARoot + "$VRDTB/01 - A - x/sub/dtb_0001.mp3", "aa");
    WriteAll(ARoot + "$VRDTB/02 - B - y/ncc.html", "b");
    WriteAll(ARoot + "$VRDTB/info.txt", "info");
    WriteAll(ARoot + "$VRMusic/song.mp3", "song");
    WriteAll(ARoot + "Music/keep.mp3", "keep");
    WriteAll(ARoot + "root.txt", "root");
}
