#pragma once
// Rows of the history list: statement databases of the import folder and account-summary groups
// of the index database.
#include <QString>
#include <QVector>

namespace qor::history {

// One group of the index database's account summaries, as read (values not trimmed).
struct SummaryGroup {
    QString fileTypeName;
    QString companyNumber;
    QString accountName;
    int month = 0;
    int year = 0;
};

enum class RowKind { Statement, SummaryGroup };

struct HistoryRow {
    QString key;     // list key: the file name, or "Key" + rows listed before it
    QString due;     // "Data de Vencimento"
    QString company; // "Empresa"
    QString seq;     // "Seq. arquivo"
    QString file;    // "Arquivo Importado": file name or group key
    QString type;    // "Tipo"
    RowKind kind = RowKind::Statement;
    SummaryGroup group; // summary-group rows only
};

// Column positions of the list.
enum HistoryColumn { ColDue = 0, ColCompany = 1, ColSeq = 2, ColFile = 3, ColType = 4, HistoryColumnCount = 5 };

QString ColumnText(const HistoryRow& row, int column);

// "VemlaIndex," account (trimmed) "," month "," year "," file type.
QString GroupKey(const SummaryGroup& group);

// Sort toggling of a list: every header click flips the direction, whatever column was clicked
// before; once on, sorting stays on.
class SortState {
public:
    void click(int column)
    {
        column_ = column;
        ascending_ = !(on_ && ascending_);
        on_ = true;
    }
    bool on() const { return on_; }
    int column() const { return column_; }
    bool ascending() const { return ascending_; }

private:
    bool on_ = false;
    int column_ = 0;
    bool ascending_ = false;
};

// Orders texts as the list does (case-blind text comparison, equal texts keep their order).
bool TextLess(const QString& a, const QString& b);

// Stable sort of rows by the text of one column.
void SortRows(QVector<HistoryRow>& rows, int column, bool ascending);

} // namespace qor::history
