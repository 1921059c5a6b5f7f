#pragma once
// The employee limits loaded from a workbook: one card holder per row of the first worksheet from
// row 2 (A card number, B name, C grade, D e-mail, E limit in cents), up to the first row whose
// column A is empty. Each row updates that card's row of Employee or adds it.
#include <QString>

namespace qor::sheet {
class Sheet;
}

namespace qor::masterdata {

inline const QString kLimitImportDone = QStringLiteral("Importação do Arquivo Qor_Corp Executado com Sucesso !");
inline const QString kLimitImportFailed = QStringLiteral("Erro ao importar o Arquivo de Qor_Corp");
// What the file picker of the import offers.
inline const QString kLimitWorkbookFilter = QStringLiteral("All Files (*.xls *.xlsx)");
// A workbook that cannot be read (missing, corrupt, past the reader's limits, no worksheet).
inline constexpr int kWorkbookUnreadable = 1004;

// The cells of rows firstRow..lastRow and columns firstCol..lastCol of `sheet`, row by row, each
// as its text followed by `separator`; with `withSheetName` the text starts with the sheet's name
// and a blank. A cell's text: a text cell as written, a number the Brazilian way without grouping
// (950, 9,5; whole numbers as plain digits, never an exponent; a fraction with all its digits), a date "dd/mm/yyyy"
// (with " hh:mm:ss" when it holds a time), an empty cell "".
QString ExcelReader(const sheet::Sheet& sheet, int firstRow, int firstCol, int lastRow, int lastCol,
                    const QString& separator = {}, bool withSheetName = false);

struct LimitImportResult {
    int rows = 0;  // rows stored
    QString error; // the message to show, empty on success
    bool ok() const { return error.isEmpty(); }
};

// Imports the workbook at `path` (read-only; the file is left as it is) in one transaction of the
// index database. A row that fails ends the import: the rows before it are committed and `error`
// is "Erro ao importar o Arquivo de Qor_Corp", a line break and the failure's number and text.
// A column A that is no whole number once its blanks are removed, or a column E that is neither
// empty nor a whole number, fails with number 13.
LimitImportResult ImportVemlaIndex(const QString& path);

} // namespace qor::masterdata
