// The user's settings and the settings file they are kept in.
#pragma once

#include <QString>
#include <QUuid>

// The eight user settings: a plain value, owned by the main window and edited
// in place by the settings dialog. The fields are read directly; the setters
// are the way to change them. A new value is zeroed until the first load.
struct TSettings
{
    QUuid FSerialNo;                        // identifies the installation; changed only by loading
    QString FCustomDownloadFolder;          // always absolute and normalised, or empty
    bool FStartWithWindows = false;         // start the program when the user logs in
    bool FUseCustomSorting = false;         // books ordered by hand, numbered on the card
    bool FStrictLook = false;               // the professional icon set (else the relaxed one)
    bool FAutoEject = false;                // eject the card after a copy that removes the books
    bool FUseWindowsDownloadFolder = false; // the system's Downloads folder instead of the custom one
    bool FViewPreviews = false;             // show the descriptions as preview rows

    void setAutoEject(bool AValue);
    void setStartWithWindows(bool AValue);
    void setStrictLook(bool AValue);
    void setUseCustomSorting(bool AValue);
    void setUseWindowsDownloadFolder(bool AValue);
    void setViewPreviews(bool AValue);
    // Stores the absolute form of the path, resolved against the current
    // folder with "." and ".." folded; an empty text stays empty.
    void setCustomDownloadFolder(const QString &AValue);

    // The download folder in force: the user's Downloads folder (asked anew on
    // every call) when FUseWindowsDownloadFolder is on, else the custom one.
    QString GetActiveDownloadFolder() const;

    // Sets every field to its default, takes what the file holds over it, then
    // writes the file back, so that it exists afterwards with all eight
    // members. An empty or blank file name means the default file. Only a
    // regular file (or a link to one) of at most 1 MiB is read; anything else
    // is logged like any failure to read. Nothing is thrown: a failure to
    // read or to write is logged, the defaults stay.
    void LoadSettings(const QString &AFileName = QString());
    // Writes the eight members to the file (the default one for an empty or
    // blank name) through a temporary file that replaces it; through a link,
    // the file the link leads to is replaced and the link stays. Only a
    // regular file or nothing is replaced: a folder, FIFO or device at the
    // name is left alone. Nothing is thrown: a failure is logged and the file
    // is left as it was.
    void SaveSettings(const QString &AFileName = QString()) const;

    // The settings file used for an empty name; other files of the program's
    // own state live beside it.
    static QString DefaultFileName() { return doGetDefaultFilename(); }

private:
    static QString doGetDefaultFilename();
    void doLoadSettings(const QString &AFileName);
    void doSaveSettings(const QString &AFileName) const;
};
