// The debugger-output sink.
#include "rLogProviders.h"

#include "DebugOutput.h"

// Encodes a finished line as UTF-8 and hands it to the platform's debugger output, unqueued, on
// the calling thread.
void TLogOutputDebugStringsProvider::internalWriteFormattedMessage(const QString &AFormattedMessage)
{
    const QByteArray line = AFormattedMessage.toUtf8();
    platform::DebugOutput(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}
