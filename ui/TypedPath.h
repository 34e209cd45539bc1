#pragma once

#include <QString>

// A folder typed by the user: "~" alone or at the start ("~/Sicherung") stands for the home
// folder, as in a shell. Other texts come back unchanged.
QString expandHomeFolder(const QString& typed);
