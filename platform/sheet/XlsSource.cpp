// .xls workbooks. The file is walked first (compound file, then the records of its workbook
// stream) to check its sizes against the limits before anything is allocated for its cells:
// FreeXL, which reads the older workbooks, loads every sheet at once as a grid of rows x columns
// taken from the file.
#include "platform/failure/Failure.h"
#include "platform/sheet/XlsFormat.h"

#include <QFile>

namespace qor::sheet::detail {

std::unique_ptr<Workbook::Source> openXls(const QString& path, const ReadLimits& limits, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("O arquivo \"%1\" não pode ser aberto: %2").arg(shown(path), FileErrorText(f));
        return nullptr;
    }
    QByteArray bytes = f.read(qMin(f.size(), limits.fileBytes) + 1);
    f.close();
    if (bytes.size() > limits.fileBytes) {
        *error = QStringLiteral("O arquivo \"%1\" excede o limite de %2 de uma planilha.")
                     .arg(shown(path), megabytes(limits.fileBytes));
        return nullptr;
    }
    xls::Stream stream;
    if (const QString why = xls::workbookStream(bytes, &stream); !why.isEmpty()) {
        *error = corrupt(path, why);
        return nullptr;
    }
    const xls::Survey survey = xls::surveyRecords(stream.bytes);
    if (survey.encrypted)
        *error = QStringLiteral("O arquivo \"%1\" está protegido por senha e não pode ser lido.").arg(shown(path));
    else if (!survey.error.isEmpty())
        *error = corrupt(path, survey.error);
    else if (survey.undimensioned && !survey.biff8)
        *error = QStringLiteral("O arquivo \"%1\" tem folhas que não podem ser lidas no formato .xls (gráficos ou "
                                "folhas sem dimensões). Salve-o como .xlsx e tente de novo.")
                     .arg(shown(path));
    else if (survey.strings > limits.sharedStrings)
        *error = tooManyStrings(path, limits.sharedStrings);
    else if (survey.maxRows > limits.rows || survey.maxRowRecords > limits.rows)
        *error = tooManyRows(path, QString(), limits.rows);
    else if (survey.gridCells > limits.cells || survey.cellRecords > limits.cells)
        *error = tooManyCells(path, QString(), limits.cells);
    else if (survey.biff8)
        return xls::openCurrent(path, limits, std::move(stream.bytes), survey, error);
    else if (survey.formulas)
        *error = QStringLiteral("O arquivo \"%1\" tem fórmulas num formato .xls antigo, cujos resultados não podem "
                                "ser lidos. Salve-o como .xlsx e tente de novo.")
                     .arg(shown(path));
    else
        return xls::openOlder(path, limits, std::move(bytes), stream, survey, error);
    return nullptr;
}

} // namespace qor::sheet::detail
