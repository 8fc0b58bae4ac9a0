// render-images <qrc file> <output folder> <drawing>=<size>[,<size>...]...
//
// Renders every SVG drawing that a resource list names, at each size given
// for it, to "<name>@<w>x<h>.png" in the output folder, and writes a
// resource list of the same name there, with the same prefix, listing the
// renderings in place of the drawings. A size is "<w>x<h>" or one number for
// a square; the drawing "*" gives the sizes of every drawing not named.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

// One drawing from the resource list: alias is the name it has inside the resources, file the
// absolute path it is read from.
struct Entry
{
    QString alias;
    QString file;
};

// "16,24x32" gives 16x16 and 24x32. One bad item empties the whole list, which main reports as an
// argument without sizes.
QList<QSize> parseSizes(const QString &AText)
{
    QList<QSize> sizes;
    for (const QString &item : AText.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u'x');
        const int width = parts.at(0).toInt();
        const int height = parts.size() > 1 ? parts.at(1).toInt() : width;
        // toInt gives 0 for text that is no number, so "abc" and "16x" are refused here along with
        // zero and negative sizes.
        if (width <= 0 || height <= 0)
            return {};
        sizes.append(QSize(width, height));
    }
    return sizes;
}

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString &AText)
{
    std::fprintf(stderr, "render-images: %s\n", qPrintable(AText));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object has to exist before drawings with text are rendered, because fonts
    // depend on it. It also takes Qt's own options out of the arguments.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return fail(QStringLiteral("usage: render-images <qrc> <output folder> <drawing>=<sizes>..."));
    const QFileInfo qrc(args.at(1));
    const QDir out(args.at(2));
    QMap<QString, QList<QSize>> sizes;
    for (const QString &arg : args.mid(3)) {
        // An equals sign at position 0 means the drawing has no name, so "=16" is refused like a
        // missing sign.
        const qsizetype equals = arg.indexOf(u'=');
        const QList<QSize> list = equals > 0 ? parseSizes(arg.mid(equals + 1)) : QList<QSize>();
        if (list.isEmpty())
            return fail(QStringLiteral("no sizes in '%1'").arg(arg));
        // A drawing named twice keeps the sizes given last.
        sizes.insert(arg.left(equals), list);
    }

    QFile input(qrc.filePath());
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(qrc.filePath()));
    QXmlStreamReader reader(&input);
    QString prefix;
    QList<Entry> entries;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("qresource"))
            prefix = reader.attributes().value(QLatin1String("prefix")).toString();
        if (reader.isStartElement() && reader.name() == QLatin1String("file")) {
            const QString alias = reader.attributes().value(QLatin1String("alias")).toString();
            // This moves the reader on to the closing tag, so the alias attribute has to be read
            // before it.
            const QString file = reader.readElementText();
            // Paths in the list are relative to the list's own folder, not to the current one.
            // Without an alias, the path as written serves as the name.
            entries.append({alias.isEmpty() ? file : alias, qrc.dir().absoluteFilePath(file)});
        }
    }
    // The loop also ends when the XML is malformed, so only this check tells a complete list from
    // a broken one.
    if (reader.hasError())
        return fail(QStringLiteral("%1: %2").arg(qrc.filePath(), reader.errorString()));

    QStringList written;
    for (const Entry &entry : std::as_const(entries)) {
        if (!entry.alias.endsWith(QLatin1String(".svg")))
            return fail(QStringLiteral("%1 is no SVG drawing").arg(entry.file));
        // Sizes are looked up by file name without folders: the alias "icons/app.svg" matches the
        // argument "app.svg=24". The sizes for "*" apply only when that name has none.
        const QString name = QFileInfo(entry.alias).fileName();
        const QList<QSize> list = sizes.value(name, sizes.value(QStringLiteral("*")));
        if (list.isEmpty())
            return fail(QStringLiteral("no sizes given for %1").arg(name));
        QSvgRenderer renderer(entry.file);
        if (!renderer.isValid())
            return fail(QStringLiteral("cannot read the drawing %1").arg(entry.file));
        const QString stem = entry.alias.chopped(4);
        for (const QSize &size : list) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so it is cleared first; the parts the drawing
            // leaves uncovered stay transparent.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            // Painting has to be finished before the image is saved.
            painter.end();
            const QString alias = QStringLiteral("%1@%2x%3.png").arg(stem).arg(size.width()).arg(size.height());
            const QString path = out.filePath(alias);
            // An alias may contain folders that don't exist yet under the output folder; mkpath
            // also succeeds when they are already there.
            if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(path));
            written.append(alias);
        }
    }

    // The list is written only after every rendering has been saved, so a failure before this
    // point leaves an existing list in the output folder untouched.
    QFile output(out.filePath(qrc.fileName()));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1").arg(output.fileName()));
    QXmlStreamWriter writer(&output);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("RCC"));
    writer.writeStartElement(QStringLiteral("qresource"));
    writer.writeAttribute(QStringLiteral("prefix"), prefix);
    for (const QString &alias : std::as_const(written)) {
        writer.writeStartElement(QStringLiteral("file"));
        writer.writeAttribute(QStringLiteral("alias"), alias);
        // Alias and path are the same text, because each image was saved under its alias relative
        // to the folder this list is in.
        writer.writeCharacters(alias);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    std::printf("%s: %lld images\n", qPrintable(output.fileName()), static_cast<long long>(written.size()));
    return 0;
}
