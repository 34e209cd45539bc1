/*
 * Puts the home folder's path in place of a leading "~".
 */
#include "ui/TypedPath.h"

#include <QDir>

QString expandHomeFolder(const QString& typed)
{
    if (typed != QLatin1String("~") && !typed.startsWith(QLatin1String("~/")))
        return typed;
    // mid(1) keeps the slash: "~/a" becomes the home path plus "/a".
    return QDir::toNativeSeparators(QDir::homePath() + typed.mid(1));
}
