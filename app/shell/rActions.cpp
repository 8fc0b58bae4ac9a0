/*
 * Routes the action's own triggered signal to Execute, which hands the stored properties to
 * TrUtils::Execute as they stand then.
 */
#include "rActions.h"

#include "rUtils.h"

TrURLAction::TrURLAction(QObject *AOwner)
    : TrURLAction(QString(), AOwner)
{
}

TrURLAction::TrURLAction(const QString &ACaption, QObject *AOwner)
    : QAction(ACaption, AOwner)
{
    connect(this, &QAction::triggered, this, &TrURLAction::Execute);
}

bool TrURLAction::Execute()
{
    TrUtils::Execute(FURL, FParam, FWorkFolder, FShow);
    return true;
}
