// Entry point of the desktop program.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "Tellmo Vuzoruzize " << TELLMO_VERSION_TEXT << "\n";
    return 0;
}
