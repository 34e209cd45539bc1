/*
 * Builds the German messages about two catalogue entries that share a node key or would come to
 * share one. Entries are named by the path that entryName collects, because the same text may
 * stand in several branches; only the name wanted in refusal appears as the caller gives it. The
 * functions just return strings and leave showing them to the caller.
 */
#include "ui/NodeKeyClashTexts.h"

#include "catalogue/CatalogueNode.h"

#include <QStringList>

namespace NodeKeyClashTexts {

QString entryName(const tavrolin::CatalogueNode& node)
{
    // Climbs from the node to the top level, putting each text in front: C below B below A gives
    // "A > B > C".
    QStringList texts;
    for (const tavrolin::CatalogueNode* up = &node; up; up = up->parent())
        texts.prepend(QString::fromStdString(up->text()));
    return texts.join(QStringLiteral(" > "));
}

QString refusal(const QString& name, const tavrolin::CatalogueNode& other)
{
    // One arg call fills both markers in a single pass, so a "%2" typed into the name stays as
    // typed.
    return QStringLiteral("Ein Eintrag \"%1\" an dieser Stelle hätte denselben Schlüssel wie "
                          "\"%2\" und teilte mit ihm die Verzeichnisangabe. Bitte wählen Sie eine "
                          "andere Bezeichnung!")
        .arg(name, entryName(other));
}

QString moveRefusal(const tavrolin::CatalogueNode& clashing, const tavrolin::CatalogueNode& other,
                    bool separates)
{
    if (separates)
        return QStringLiteral("\"%1\" und \"%2\" teilen sich eine Verzeichnisangabe, die "
                              "das Verschieben nur einem von beiden lassen könnte. Der Eintrag "
                              "wurde nicht verschoben!")
            .arg(entryName(clashing), entryName(other));
    return QStringLiteral("An der neuen Stelle hätte \"%1\" denselben Schlüssel wie \"%2\" "
                          "und teilte mit ihm die Verzeichnisangabe. Der Eintrag wurde nicht "
                          "verschoben!")
        .arg(entryName(clashing), entryName(other));
}

QString notice(const tavrolin::CatalogueNode& other)
{
    return QStringLiteral("Teilt die Verzeichnisangabe mit \"%1\"!").arg(entryName(other));
}

QString noticeToolTip(const tavrolin::CatalogueNode& other)
{
    return QStringLiteral("Dieser Eintrag hat denselben Schlüssel wie \"%1\": beide zeigen und "
                          "speichern dasselbe Verzeichnis. Benennen Sie einen der beiden Einträge "
                          "um und geben Sie sein Verzeichnis neu an.")
        .arg(entryName(other));
}

} // namespace NodeKeyClashTexts
