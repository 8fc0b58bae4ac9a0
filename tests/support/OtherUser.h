// Processes of another user beside the test: what a second person logged in
// to the same machine would be running.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace testsupport {

// Copies a system program (for example /bin/sleep) to folder/name so that
// every user may run it: the folder and the copy are opened to everybody.
// Returns the copy's path, empty on failure.
QString CopyProgramForEverybody(const QString &AProgram, const QString &AFolder, const QString &AName);

// Starts program with arguments as the user "nobody". Only root may do so:
// otherwise, or when the start or the change of user fails, returns null
// and says why in whyNot.
std::unique_ptr<QProcess> StartAsOtherUser(const QString &AProgram, const QStringList &AArguments, QString &AWhyNot);

} // namespace testsupport
