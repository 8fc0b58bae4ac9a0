// Which of the welcome pages built into the program is shown.
#pragma once

#include "Language.h"

#include <QUrl>

// The built-in welcome page in ALanguage.
QUrl BundledWelcomePage(TLanguage ALanguage);
