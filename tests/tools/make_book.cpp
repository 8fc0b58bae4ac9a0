// tellmo-make-book: writes a DAISY 2.02 book archive for tests, screenshots
// and benchmarks.
//   tellmo-make-book OUT.zip [options]
//   tellmo-make-book OUT.zip --from-folder DIR
#include "BookGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

namespace {

// An option left out keeps the value TBookSpec starts with, as main() sets no defaults itself, so
// the defaults named here have to follow that type.
const char kUsage[] = "Usage: tellmo-make-book OUT.zip [options]\n"
                      "  --id TEXT | --no-id          dc:identifier of master.smil (default CA12345)\n"
                      "  --title TEXT | --no-title    dc:title (default Boken)\n"
                      "  --author TEXT                dc:creator of ncc.html\n"
                      "  --narrator TEXT              ncc:narrator\n"
                      "  --description TEXT           dc:description\n"
                      "  --date TEXT                  ncc:revisionDate (default 2021-03-15)\n"
                      "  --encoding NAME              utf-8, utf-16le, utf-16be, iso-8859-1, windows-1252\n"
                      "  --bom                        byte-order mark before UTF-8 text\n"
                      "  --upper-case                 MASTER.SMIL and NCC.HTML\n"
                      "  --in-folder NAME             every entry inside this folder of the archive\n"
                      "  --no-master | --no-ncc       leave master.smil or ncc.html out\n"
                      "  --audio-files N              N SMIL files and N stored audio files\n"
                      "  --audio-size BYTES           size of each audio file\n"
                      "  --from-folder DIR            zip the files of DIR instead (nothing else applies)\n";

} // namespace

// Gathers the options first and writes only after the whole command line has been accepted, so a
// mistyped option creates no archive. Returns 0 when the book is written, 2 after a usage error or
// a caught exception.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The output path comes first, so a leading option, "--help" included, ends here with the
    // usage text.
    if (args.isEmpty() || args[0].startsWith(QLatin1String("-"))) {
        err << kUsage;
        return 2;
    }
    const QString out = args[0];
    testsupport::TBookSpec spec;
    QString fromFolder;
    try {
        // Starts at 1 because args[0] is the output path. Options apply in order and the last one
        // wins: "--id A --no-id" leaves the identifier unset.
        for (qsizetype i = 1; i < args.size(); ++i) {
            const QString &a = args[i];
            // Takes the argument after the option and moves i on to it, so the loop does not read
            // the value as an option. For "OUT.zip --title Boken --bom", i is 1 at --title,
            // value() returns args[2], and the loop goes on at 3 with --bom. The value is taken as
            // it stands, even when it begins with a dash.
            const auto value = [&]() -> QString {
                // An option at the end has nothing after it; without this check ++i would index
                // past the list.
                if (i + 1 >= args.size())
                    throw std::runtime_error(("missing value after " + a).toStdString());
                return args[++i];
            };
            // An empty text and no text differ: --id with "" sets an empty identifier, --no-id
            // resets it to none.
            if (a == QLatin1String("--id"))
                spec.identifier = value();
            else if (a == QLatin1String("--no-id"))
                spec.identifier.reset();
            else if (a == QLatin1String("--title"))
                spec.title = value();
            else if (a == QLatin1String("--no-title"))
                spec.title.reset();
            else if (a == QLatin1String("--author"))
                spec.author = value();
            else if (a == QLatin1String("--narrator"))
                spec.narrator = value();
            else if (a == QLatin1String("--description"))
                spec.description = value();
            else if (a == QLatin1String("--date"))
                spec.revisionDate = value();
            else if (a == QLatin1String("--bom"))
                spec.byteOrderMark = true;
            else if (a == QLatin1String("--upper-case"))
                spec.upperCaseNames = true;
            else if (a == QLatin1String("--in-folder"))
                spec.folder = value();
            else if (a == QLatin1String("--no-master"))
                spec.withMasterSmil = false;
            else if (a == QLatin1String("--no-ncc"))
                spec.withNcc = false;
            else if (a == QLatin1String("--audio-files"))
                spec.audioFiles = value().toInt();
            else if (a == QLatin1String("--audio-size"))
                spec.audioSize = value().toLongLong();
            else if (a == QLatin1String("--from-folder"))
                fromFolder = value();
            else if (a == QLatin1String("--encoding")) {
                // Lower case lets "UTF-8" match too. Otherwise the name must fit exactly: "utf8"
                // is refused.
                const QString name = value().toLower();
                if (name == QLatin1String("utf-8"))
                    spec.encoding = testsupport::TTextEncoding::Utf8;
                else if (name == QLatin1String("utf-16le"))
                    spec.encoding = testsupport::TTextEncoding::Utf16LE;
                else if (name == QLatin1String("utf-16be"))
                    spec.encoding = testsupport::TTextEncoding::Utf16BE;
                else if (name == QLatin1String("iso-8859-1"))
                    spec.encoding = testsupport::TTextEncoding::Latin1;
                else if (name == QLatin1String("windows-1252"))
                    spec.encoding = testsupport::TTextEncoding::Windows1252;
                else
                    throw std::runtime_error(("unknown encoding " + name).toStdString());
            } else {
                throw std::runtime_error(("unknown option " + a).toStdString());
            }
        }
        // With a folder given, the spec is not used, whatever the other options have set.
        if (fromFolder.isEmpty())
            testsupport::WriteBook(out, spec);
        else
            testsupport::ZipFolder(out, fromFolder);
    } catch (const std::exception &e) {
        // Parsing and writing share this handler, so an exception from writing also prints the
        // usage.
        err << e.what() << "\n" << kUsage;
        return 2;
    }
    return 0;
}
