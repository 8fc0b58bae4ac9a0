// The real DAISY books that some tests read in place from the shared test
// data beside the repository (TELLMO_SHARED_DIR, normally ../shared). A plain
// clone has no such folder: those tests then skip and name what is missing.
#pragma once

#include <QDir>
#include <QString>
#include <QTest>

namespace testsupport {

// <shared>/daisy-samples: expected.tsv and books/<name>/.
inline QString SamplesFolder()
{
    return QDir::cleanPath(QStringLiteral(TELLMO_SHARED_DIR "/daisy-samples"));
}

} // namespace testsupport

// Skips the current test function (or, in a _data function, the test it
// feeds) when the sample books are absent.
#define TELLMO_SKIP_WITHOUT_SAMPLES()                                                                                  \
    do {                                                                                                               \
        if (!QDir(testsupport::SamplesFolder() + QStringLiteral("/books")).exists())                                   \
            QSKIP(qPrintable(QStringLiteral("the sample books are missing: no folder %1/books "                        \
                                            "(configure with -DTELLMO_SHARED_DIR=<folder holding "                     \
                                            "daisy-samples/>)")                                                        \
                                 .arg(testsupport::SamplesFolder())));                                                 \
    } while (false)
