#pragma once
// Gives a finished workbook to the user: the desktop's spreadsheet program opens it, or a message
// says where it was written.
#include <QString>

namespace qor::sheet {

// "%1" is the file's path.
inline const QString kNotOpenedMessage =
    QStringLiteral("A planilha foi gravada em:\n%1\n\nNenhum programa de planilhas abriu o arquivo.");

// Opens `path` through ui::OpenDocument; when nothing opens it, shows kNotOpenedMessage
// (information). Returns whether a program opened it.
bool HandOver(const QString& path);

} // namespace qor::sheet
