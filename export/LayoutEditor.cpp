/*
 * Loads stored export layouts into section items, builds and rearranges those items, checks an
 * edited layout and writes it back. A field travels between these steps as its key, "%key%" and
 * seven parts joined by "|"; saving splits the key again and stores its parts, not the texts shown
 * in the list. CheckLayoutForSave reports the first reason to refuse, and SaveLayout does not
 * repeat those checks, so callers run the check first. The lock wait and the editor state are
 * shared by the whole process.
 */
#include "export/LayoutEditor.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "export/ExportRun.h"
#include "export/Layout.h"
#include "platform/db/Database.h"
#include "platform/ui/Ui.h"

#include <QSet>

namespace qor::exporting {

namespace {

const QString kKeyMark = QStringLiteral("%key%");

// Milliseconds, read each time editorIndex opens a connection, so a change through
// testing::setIndexLockWait affects connections opened afterwards and not those already open.
int gLockWait = db::Database::kBusyTimeoutMs;

// The index database, waiting for another connection's lock up to the editor's wait.
db::Database editorIndex(db::Mode mode = db::Mode::ReadWrite)
{
    return db::Database::open(core::indexDbPath(), core::indexKey(), mode, gLockWait);
}

// itemFromRow and settingsFrom read these columns by position: 0 the template, 1 the default flag,
// 2 the section, 3 to 9 the seven key parts and 10 to 13 the file and format settings. Inserting a
// column anywhere but at the end shifts those positions.
const char* const kRowColumns =
    "exp_template, exp_fl_default, exp_type, exp_table, exp_field, exp_field_size, exp_field_type,"
    " exp_field_description, exp_field_alias, exp_ht, exp_file_name, exp_file_type, exp_date_format,"
    " exp_currency_format";

// A Null becomes an empty text here, so it can still be part of a key; shown() is the strict
// counterpart for the texts the list displays.
QString text(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// A Null where the list needs a text.
QString shown(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        throw Failure(94, QStringLiteral("Uso inválido de Null."));
    return v.toString();
}

// The result is the index into LoadedLayout::sections. The match is exact, so "Header" gives -1
// and the loaders leave that row out.
int sectionOf(const QString& type)
{
    if (type == QLatin1String("header"))
        return 0;
    if (type == QLatin1String("transaction"))
        return 1;
    if (type == QLatin1String("trailer"))
        return 2;
    return -1;
}

// Row to item; the row's fields by kRowColumns. -1: a row of no section.
int itemFromRow(const QVector<QVariant>& r, SectionItem& item)
{
    const int section = sectionOf(text(r[2]));
    if (section < 0)
        return -1;
    const QString table = text(r[3]);
    item.key = kKeyMark + table + u'|' + text(r[4]) + u'|' + text(r[5]) + u'|' + text(r[6]) + u'|' + text(r[7]) + u'|' +
               text(r[8]) + u'|' + text(r[9]);
    // A free field is listed by its content, any other field by its alias. A Null in a text taken
    // through shown() throws and so ends the whole load, not just this row.
    item.text = table == kFreeTable ? shown(r[4]) : shown(r[8]);
    item.type = shown(r[6]);
    item.size = shown(r[5]);
    // Transaction items show the description as their note. In the header and trailer only free
    // fields and rows whose table is a single blank do so; the others show the alias.
    if (section == 1)
        item.obs = shown(r[7]);
    else
        item.obs = table == QLatin1String(" ") || table == kFreeTable ? shown(r[7]) : shown(r[8]);
    item.colour = ColourOfKey(item.key);
    return section;
}

// Keys are unique within a section, while the same key may occur in two different sections. A
// repeated one throws, so a layout stored with two identical rows in one section does not load.
void append(LoadedLayout& l, int section, SectionItem item)
{
    for (const SectionItem& other : l.sections[section])
        if (other.key == item.key)
            throw Failure(kKeyNotUnique, QStringLiteral("A chave não é exclusiva na coleção."));
    l.sections[section].push_back(std::move(item));
}

void settingsFrom(const QVector<QVariant>& first, LoadedLayout& l)
{
    l.isDefault = first[1].isValid() && !first[1].isNull() && first[1].toLongLong() != 0;
    l.fileName = text(first[10]);
    l.fileType = text(first[11]);
    l.dateFormat = text(first[12]);
    l.currencyFormat = text(first[13]);
}

} // namespace

QString SectionName(Section section)
{
    switch (section) {
    case Section::Header:
        return QStringLiteral("header");
    case Section::Transaction:
        return QStringLiteral("transaction");
    case Section::Trailer:
        break;
    }
    // Trailer leaves the switch to reach this return, which also gives a result for a number
    // outside the enum.
    return QStringLiteral("trailer");
}

// The positions matter: the free field functions take an index into this list, and
// FormattedFreeFieldSize relies on 3 being "data" and 4 "moeda".
QStringList TypeEntries()
{
    return {QString(), QStringLiteral("número"), QStringLiteral("texto"), QStringLiteral("data"),
            QStringLiteral("moeda")};
}

// The positions are the indexes DateFormatIndex returns, so a new format has to go into both lists
// at the same place. OpenLayout also uses this list to decide which stored texts it accepts.
QStringList DateFormatEntries()
{
    return {QString(),
            QStringLiteral("DDMMAAAA"),
            QStringLiteral("DDMMAA"),
            QStringLiteral("DD/MM/AAAA"),
            QStringLiteral("DD/MM/AA"),
            QStringLiteral("DD-MM-AAAA"),
            QStringLiteral("DD-MM-AA"),
            QStringLiteral("MM/DD/AAAA"),
            QStringLiteral("AAAA-MM-DD")};
}

// Same order as the list in CurrencyFormatIndex. That function also maps "0.00" to 3, but it is no
// entry here, so OpenLayout refuses a layout stored with it.
QStringList CurrencyFormatEntries()
{
    return {QString(),
            QStringLiteral("99,990.00"),
            QStringLiteral("9990.00"),
            QStringLiteral("99.990.00"),
            QStringLiteral("99999,99"),
            QStringLiteral("999999999")};
}

const QVector<CatalogEntry>& FieldCatalog()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    // Each key lists table, field, size, type, description, alias and a last part that is "HT" for
    // header and trailer fields and empty for transaction fields. A run-time value can be listed
    // for both uses: TotalTransEXP is "moeda" in the transaction and "número" with "HT".
    static const QVector<CatalogEntry> catalog = [] {
        struct Row {
            const char* text;
            const char* key;
        };
        static const Row rows[] = {
            {"Número da Companhia", "EMP_Empresa|EMP_NumComp|4|número|Número da Companhia|Número da Companhia|HT"},
            {"Nome da Companhia", "EMP_Empresa|EMP_NomeComp|30|texto|Nome da Companhia|Nome da Companhia|HT"},
            {"Data de Vencimento", "EMP_Empresa|EMP_DtVenc|10|data|Formato DDMMAAAA|Data de Vencimento|HT"},
            {"Número da Conta", "CMR_CardMember|CMR_NumCartaoGasto|15|número|Número da Conta|Número da Conta|"},
            {"Nome do Portador", "CMR_CardMember|CMR_NomePortador|20|texto|Nome do Portador|Nome do Portador|"},
            {"Registro Funcional - Matrícula",
             "CMR_CardMember|CMR_RegFunc|10|número|Matrícula|Registro Funcional - Matrícula|"},
            {"Data de Renovação",
             "CMR_CardMember|CMR_DtRenovacao|10|data|Data de Renovação do Cartão|Data de Renovação|"},
            {"Data de Cancelamento",
             "CMR_CardMember|CMR_DtCancelamento|10|data|Data de Cancelamento do Cartão|Data de Cancelamento|"},
            {"Indicador (F)unc (E)xterno",
             "CMR_CardMember|CMR_Indicador_F_E|1|texto|Indicador (F)unc (E)xterno|Indicador (F)unc (E)xterno|"},
            {"Nome do Estabelecimeto",
             "TRA_Transacao|TRA_NomeEstab|45|texto|Nome do Estabelecimeto|Nome do Estabelecimeto|"},
            {"Centro de Custo", "CMR_CardMember|CMR_CentroDeCusto|24|texto|Centro de Custo|Centro de Custo|"},
            {"Tipo da Moeda", "TRA_Transacao|TRA_CodMoeda|1|número|Tipo da Moeda (0-Real 1-Dolar)|Tipo da Moeda|"},
            {"Data da Transação",
             "TRA_Transacao|TRA_DtTransa|10|data|Data da Transação Formato DDMMAAAA|Data da Transação|"},
            {"Sinal da Transação",
             "TRA_Transacao|TRA_SinalTransa|1|texto|Sinal da Transação (Débito/Crédito)|Sinal da Transação|"},
            {"Valor da Transação", "TRA_Transacao|TRA_ValTransa|17|moeda|Valor da Transação|Valor da Transação|"},
            {"Código da Indústria",
             "TRA_Transacao|TRA_IndGasto|2|número|Consulte o Cadastro de Indústrias|Código da Indústria|"},
            {"Descrição da Transação",
             "TRA_Transacao|TRA_DescTransa|120|texto|Descrição da Transação|Descrição da Transação|"},
            {"Somatória das Transações do arquivo",
             "CalcRunTime|TotalTransEXP|15|moeda|Somatória das Transações do arquivo|Somatória das Transações do "
             "arquivo|"},
            {"Transações Líq. do arq.",
             "CalcRunTime|TotalTransEXPLIQ|15|moeda|Somatória das Transações do arquivo|Transações Líq. do arq.|"},
            {"AutoNumber", "CalcRunTime|AutoNumber|6|número|AutoNumber|AutoNumber|"},
            {"Sequência do Registro",
             "CalcRunTime|Sequenciaregistro|6|número|Sequência do Registro|Sequência do Registro|HT"},
            {"Data Atual", "CalcRunTime|Date|10|data|Data Atual|Data Atual Formato DDMMAAAA|HT"},
            {"Hora Atual", "CalcRunTime|Time|6|número|Hora Atual|Hora Atual Formato HHMMSS|HT"},
            {"Total de Registros", "CalcRunTime|TotReg|10|número|Total de registros no arquivo|Total de Registros|HT"},
            {"Data Inicial das Transações", "CalcRunTime|Periodo_DE|10|data|Data Inicial das Transações|Data Inicial "
                                            "das Transações Formato DDMMAAAA|HT"},
            {"Data Final das Transações", "CalcRunTime|Periodo_ATE|10|data|Data Final das Transações|Data Final das "
                                          "Transações Formato DDMMAAAA|HT"},
            {"Somatória das Trans. do arquivo",
             "CalcRunTime|TotalTransEXP|15|número|Somatória das Trans. do arquivo|Somatória das Trans. do arquivo|HT"},
        };
        QVector<CatalogEntry> out;
        for (const Row& r : rows)
            out.push_back({kKeyMark + QString::fromUtf8(r.key), QString::fromUtf8(r.text)});
        return out;
    }();
    return catalog;
}

ItemColour ColourOfKey(const QString& key)
{
    // Has to come before the "HT" test, since both search the whole key: a free field with the
    // content "HTML" would otherwise turn orange.
    if (key.contains(QLatin1String("FixedValue")))
        return ItemColour::Green;
    if (key.contains(QLatin1String("HT")))
        return ItemColour::Orange;
    return ItemColour::Default;
}

// Returns the table first, without the mark. A "|" at the end still yields a part, so
// "%key%FixedValue|ABC|3|texto|note|ABC|" gives seven parts, the last one empty. No part may
// contain "|" itself, as the parts after it would shift.
QStringList KeyParts(const QString& key)
{
    QString rest = key;
    rest.remove(kKeyMark);
    return rest.split(u'|');
}

// Fills the caller's object step by step, with the section items last. When a row then throws, the
// names, first formats and schedule are already in `out`.
void LoadDefaultLayout(DefaultLoad& out)
{
    db::Database index = editorIndex(db::Mode::ReadOnly);
    const QString defaultName = DefaultLayoutName(index);
    out.hasDefault = !defaultName.isNull() &&
                     index.scalar("SELECT COUNT(*) FROM exp_export WHERE exp_fl_default <> 0").toLongLong() > 0;
    const db::RecordSet names =
        index.query("SELECT DISTINCT exp_template FROM exp_export WHERE exp_template IS NOT NULL"
                    " ORDER BY exp_template");
    for (int i = 0; i < names.count(); ++i)
        out.names << names.row(i)[0].toString();

    // With two layouts flagged default, only the first one's rows: mixing them would export both.
    const db::RecordSet rows =
        out.hasDefault ? index.query(QStringLiteral("SELECT %1 FROM exp_export WHERE exp_fl_default <> 0 AND"
                                                    " exp_template = ? ORDER BY exp_type, exp_order, rowid")
                                         .arg(QLatin1String(kRowColumns)),
                                     {defaultName})
                       : index.query(QStringLiteral("SELECT %1 FROM exp_export ORDER BY exp_type, exp_order, rowid")
                                         .arg(QLatin1String(kRowColumns)));
    // Without a default layout the query covers the rows of all layouts. They then serve only for
    // `anyRows` and the two first formats, and no item is loaded.
    out.anyRows = rows.count() > 0;
    if (out.anyRows) {
        const QVector<QVariant>& first = rows.row(0);
        out.firstDateFormat = text(first[12]);
        out.firstCurrencyFormat = text(first[13]);
        if (out.hasDefault) {
            out.layout.name = text(first[0]);
            settingsFrom(first, out.layout);
        }
    }
    if (const core::ConfigRow& cfg = core::config().row(); cfg.exists()) {
        out.schedule.found = true;
        out.schedule.folder = cfg.text("cfg_exp_storage_directory");
        out.schedule.kind = cfg.text("cfg_exp_type");
        out.schedule.period = cfg.value("cfg_exp_period");
        out.schedule.hour = cfg.text("cfg_exp_time");
    }
    if (!out.hasDefault)
        return;
    for (int i = 0; i < rows.count(); ++i) {
        SectionItem item;
        const int section = itemFromRow(rows.row(i), item);
        if (section >= 0)
            append(out.layout, section, std::move(item));
    }
}

LoadedLayout OpenLayout(const QString& name)
{
    db::Database index = editorIndex(db::Mode::ReadOnly);
    const db::RecordSet rows = index.query(
        QStringLiteral("SELECT %1 FROM exp_export WHERE exp_template = ? ORDER BY exp_type, exp_order, rowid")
            .arg(QLatin1String(kRowColumns)),
        {name});
    if (rows.count() == 0)
        throw Failure(Failure::kNoCurrentRecord, Failure::numberDescription(Failure::kNoCurrentRecord));
    LoadedLayout l;
    l.name = name;
    settingsFrom(rows.row(0), l);
    // Both lists begin with an empty entry, so a layout without formats passes. A text such as
    // "DD.MM.AAAA" is not found and throws before any item is read.
    if (DateFormatEntries().indexOf(l.dateFormat) < 0 || CurrencyFormatEntries().indexOf(l.currencyFormat) < 0)
        throw Failure(380, QStringLiteral("Valor de propriedade inválido."));
    for (int i = 0; i < rows.count(); ++i) {
        SectionItem item;
        const int section = itemFromRow(rows.row(i), item);
        if (section >= 0)
            append(l, section, std::move(item));
    }
    return l;
}

bool CheckLayOutSave(const QString& name)
{
    db::Database index = editorIndex(db::Mode::ReadOnly);
    return index.scalar("SELECT COUNT(*) FROM exp_export WHERE exp_template = ?", {name}).toLongLong() > 0;
}

// The query finds the name without regard to case, while the comparison at the end is exact:
// asking for "padrao" when "Padrao" is stored gives false. A name with no rows at all throws
// instead of giving false.
bool LayoutStoredExactly(const QString& name)
{
    db::Database index = editorIndex(db::Mode::ReadOnly);
    const db::RecordSet rs = index.query(
        "SELECT exp_template FROM exp_export WHERE exp_template = ? ORDER BY exp_type, exp_order, rowid LIMIT 1",
        {name});
    if (rs.count() == 0)
        throw Failure(Failure::kNoCurrentRecord, Failure::numberDescription(Failure::kNoCurrentRecord));
    return rs.text("exp_template") == name;
}

// The order of the tests decides which message the user sees when several apply. A
// default-constructed SaveCheck means there is nothing to refuse.
SaveCheck CheckLayoutForSave(const LayoutToSave& l)
{
    auto refuse = [](int number, const QString& message, int style, const QString& title, const QString& focus) {
        return SaveCheck{number, message, style, title, focus};
    };
    const int warning = ui::Exclamation;
    if (l.isDefault && l.name.isEmpty())
        return refuse(1, QStringLiteral("Por favor informe o [Nome do Layout]"), warning, kExportWizardTitle,
                      QStringLiteral("txtTemplate"));
    if (l.folder.isEmpty())
        return refuse(2, QStringLiteral("Por favor informe a [Pasta Destino]"), warning, kExportWizardTitle,
                      QStringLiteral("txtPath"));
    // Only the transaction section, index 1, must have fields; header and trailer may be empty.
    if (l.keys[1].isEmpty())
        return refuse(3, QStringLiteral(" Por Favor, preencha os campos do TRANSACTION !"), ui::Information,
                      ui::kAppTitle, QStringLiteral("txtSize"));
    QString focus;
    // CheckExportSchedule returns the message to show, empty when the schedule is accepted, and
    // names the control to focus through its last argument.
    const QString schedule = CheckExportSchedule(l.hour, l.scheduleKind, l.period, &focus);
    if (!schedule.isEmpty())
        return refuse(4, schedule, warning, kExportWizardCaption, focus);
    const int kinds[] = {1, 0, 2}; // transaction, header, trailer
    // A format is required only when some section has a field of that type: a layout of just
    // "texto" and "número" fields passes with both formats empty.
    auto hasType = [&](const QString& type) {
        for (int s : kinds)
            if (l.types[s].contains(type))
                return true;
        return false;
    };
    if (hasType(QStringLiteral("data")) && l.dateFormat.isEmpty())
        return refuse(8, QStringLiteral("Por favor informe o [Formato de Data]"), warning, kExportWizardTitle, {});
    if (hasType(QStringLiteral("moeda")) && l.currencyFormat.isEmpty())
        return refuse(9, QStringLiteral("Por favor informe [Formato de Moeda]"), warning, kExportWizardTitle, {});
    if (!l.isDefault) {
        // Default rows of other layouts: unticking the default layout's own box must not leave none.
        db::Database index = editorIndex(db::Mode::ReadOnly);
        const qint64 others =
            index.scalar("SELECT COUNT(*) FROM exp_export WHERE exp_fl_default <> 0 AND exp_template <> ?", {l.name})
                .toLongLong();
        if (others == 0)
            return refuse(10,
                          QStringLiteral("Para funcionar corretamente, o sistema precisa de um Layout Padrão. Salve "
                                         "este Layout como Padrão."),
                          ui::Information, ui::kAppTitle, QStringLiteral("txtTemplate"));
    } else {
        editorIndex(db::Mode::ReadOnly); // the save's failure shows before any write
    }
    // A default layout without a name was already refused as number 1, so this catches the others.
    // It comes after the default check: an unnamed layout that is not default gets 10 when no
    // other default exists, and 11 otherwise.
    if (l.name.isEmpty())
        return refuse(11, QStringLiteral("Por favor informe o [Nome do Template]"), warning, kExportWizardTitle,
                      QStringLiteral("txtTemplate"));
    return {};
}

// Deletes, inserts and the configuration update share one transaction whose commit() comes last,
// so each return with another status, and each throw, leaves before anything is committed.
SaveStatus SaveLayout(const LayoutToSave& l)
{
    db::Database index = editorIndex();
    db::Transaction transaction(index);
    const bool anyRows = index.scalar("SELECT COUNT(*) FROM exp_export").toLongLong() > 0;
    if (anyRows) {
        // Only a new layout can be a duplicate. Names are compared without outer blanks or case,
        // so " Geral" matches "GERAL"; NOCASE in SQLite folds ASCII letters only, so "Padrão" and
        // "PADRÃO" remain different names.
        if (l.newLayout && index.scalar("SELECT COUNT(*) FROM exp_export WHERE trim(exp_template) = trim(?)"
                                        " COLLATE NOCASE",
                                        {l.name})
                                   .toLongLong() > 0)
            return SaveStatus::Duplicate;
        const bool oldDefault =
            index.scalar("SELECT COUNT(*) FROM exp_export WHERE exp_fl_default <> 0").toLongLong() > 0;
        // A layout that becomes the default first clears the flag on all rows, so that it alone
        // carries the flag after the inserts. Both branches delete the layout's stored rows,
        // because the inserts below write every field anew and would otherwise double them.
        if (oldDefault && l.isDefault) {
            index.exec("UPDATE exp_export SET exp_fl_default = 0 WHERE exp_fl_default <> 0");
            index.exec("DELETE FROM exp_export WHERE exp_template = ?", {l.name});
        } else if (l.editLayout && !l.newLayout && l.storedLayout) {
            index.exec("DELETE FROM exp_export WHERE exp_template = ?", {l.name});
        }
    }
    // Prepared once and run for each key. The arguments of run() must follow this column list,
    // where the seven key parts come directly after the section type.
    db::Statement insert = index.prepare(
        "INSERT INTO exp_export (exp_type, exp_table, exp_field, exp_field_size, exp_field_type,"
        " exp_field_description, exp_field_alias, exp_ht, exp_order, exp_template, exp_fl_default, exp_directory,"
        " exp_file_name, exp_file_type, exp_date_format, exp_currency_format)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int s = 0; s < kSectionCount; ++s) {
        const QString type = SectionName(static_cast<Section>(s));
        // Numbering restarts at 1 in each section and follows the key list. This is how a
        // rearranged list is kept, since loading sorts by this number.
        qint64 order = 1;
        for (const QString& key : l.keys[s]) {
            const QStringList parts = KeyParts(key);
            // Fewer than seven parts would make the indexing below run past the list. More are
            // accepted and ignored: a renumbered header key ends in "|" and so splits into eight,
            // the last one empty.
            if (parts.size() < 7)
                throw Failure(9, QStringLiteral("Subscrito fora do intervalo."));
            insert.run(type, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], order++, l.name,
                       qint64(l.isDefault ? 1 : 0), l.folder, l.fileName, l.fileType, l.dateFormat, l.currencyFormat);
        }
    }
    // Only the export columns change: every other column (the encrypted password among them)
    // stays as stored.
    index.exec("UPDATE cfg_config SET cfg_exp_storage_directory = ?, cfg_exp_type = ?, cfg_exp_period = ?,"
               " cfg_exp_time = ? WHERE cfg_project_nickname = ?",
               {l.folder.trimmed(), l.scheduleKind.trimmed(), QString::number(l.period), l.hour.trimmed(),
                core::kProjectNickname});
    // Must directly follow the UPDATE, whose row count it reads. With no matching configuration
    // row the function leaves before the commit, so the layout is not stored either.
    if (index.changes() == 0)
        return SaveStatus::NoConfiguration;
    transaction.commit();
    // Called after the commit, so the shared configuration is told only of values that have been
    // stored.
    core::config().written(index);
    return SaveStatus::Saved;
}

// `texts` holds the item texts to compare with. When one contains the entry's text, the new key
// gets a numbered description so that it differs from the entry's own key. The result is empty
// when the entry does not belong in the section or would be a second AutoNumber in the
// transaction.
std::optional<SectionItem> PlaceCatalogField(Section s, const CatalogEntry& entry, const QStringList& texts)
{
    QString rest = entry.key;
    rest.remove(0, kKeyMark.size());
    // The mark stays attached to the table in part 0, so a key rebuilt from these parts starts
    // with it again.
    QStringList parts = (kKeyMark + rest).split(u'|');
    const QString description = parts.value(4);
    QString key = entry.key;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty() || !texts[i].contains(entry.text))
            continue;
        if (s == Section::Transaction && texts[i].contains(QLatin1String("AutoNumber")))
            return std::nullopt;
        // Each match starts again from the plain description, so the last match decides the
        // number. With "Data Atual" at positions 0 and 2, the description ends as "Data Atual3",
        // not "Data Atual13".
        parts[4] = description + QString::number(i + 1);
        key.clear();
        // Six parts leave out the "HT" part for a transaction field, and the "|" after the sixth
        // still gives KeyParts an empty seventh, which SaveLayout needs.
        const int count = s == Section::Transaction ? 6 : 7;
        for (int p = 0; p < count; ++p)
            key += parts.value(p) + u'|';
    }
    const bool ht = entry.key.contains(QLatin1String("HT"));
    // Header and trailer take only "HT" entries and the transaction only the others. The two
    // values are equal in exactly the two mismatches: an "HT" entry in the transaction, or a plain
    // one outside it.
    if (ht == (s == Section::Transaction))
        return std::nullopt;
    // The shown type, size and note come from the catalog key, so a number added to the
    // description is in the item's key but not in its note.
    const QStringList shownParts = KeyParts(entry.key);
    return SectionItem{key,
                       entry.text,
                       shownParts.value(3),
                       shownParts.value(2),
                       shownParts.value(4),
                       s == Section::Transaction ? ItemColour::Default : ItemColour::Orange};
}

// The alias keeps the keys of repeated contents apart, which append() needs when the layout is
// loaded again. An index outside the type list gives an empty type.
SectionItem PlaceFreeField(const QString& content, const QString& size, int typeIndex, const QString& note,
                           const QStringList& texts, int count)
{
    const QString type = TypeEntries().value(typeIndex);
    QString alias = content;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty() || !texts[i].contains(content))
            continue;
        // The last match decides here too: "ABC" at positions 0 and 2 gives the alias "ABC3". A
        // blank content matches any text with a space in it, even "Data Atual", and is then named
        // "Filler" with `count`.
        alias = content == QLatin1String(" ") ? QStringLiteral("Filler") + QString::number(count)
                                              : content + QString::number(i + 1);
    }
    const QString key =
        kKeyMark + kFreeTable + u'|' + content + u'|' + size + u'|' + type + u'|' + note + u'|' + alias + u'|';
    return SectionItem{key, content, type, size, note, ItemColour::Green};
}

// Here the alias is the item's position instead of its content: "ABC" with size 3, type index 2
// and position 4 gives "%key%FixedValue|ABC|3|texto|note|4|".
SectionItem WriteBackFreeField(const QString& content, const QString& size, int typeIndex, const QString& note,
                               int position)
{
    const QString type = TypeEntries().value(typeIndex);
    const QString key = kKeyMark + kFreeTable + u'|' + content + u'|' + size + u'|' + type + u'|' + note + u'|' +
                        QString::number(position) + u'|';
    return SectionItem{key, content, type, size, note, ItemColour::Green};
}

// Returns the size to use instead when a date or amount field is too small for its trimmed content
// plus two characters, and nothing when the given size can stay. The date "01022024" has eight
// characters and needs 10, as in DD/MM/AAAA with its two separators: size "8" gives 10, size "12"
// gives nothing.
std::optional<int> FormattedFreeFieldSize(int typeIndex, const QString& size, const QString& content)
{
    if (typeIndex != 3 && typeIndex != 4)
        return std::nullopt;
    int digits = 0;
    // Only leading ASCII digits count, so "10abc" reads as 10. The extra comparison is needed
    // because isDigit() also accepts digits of other scripts. An empty size, or one too long for
    // 64 bits, reads as 0 and so gets the needed size.
    while (digits < size.size() && size.at(digits).isDigit() && size.at(digits).unicode() <= '9')
        ++digits;
    const qint64 given = size.left(digits).toLongLong();
    const int needed = int(content.trimmed().size()) + 2;
    if (given >= needed)
        return std::nullopt;
    return needed;
}

// Splits the whole key without removing the mark, which stays in part 0, so the size is part 2
// just as in KeyParts. A key with fewer than three parts comes back unchanged.
QString KeyWithSize(const QString& key, const QString& size)
{
    QStringList parts = key.split(u'|');
    if (parts.size() > 2)
        parts[2] = size;
    return parts.join(u'|');
}

// Swaps the selected key with its neighbour and returns the new index, or -1 when nothing moved:
// index 0 of three keys gives 1 going down and -1 going up. The length test comes first, so a
// missing selection throws only when there are two or more keys.
int MoveKey(QStringList& keys, int selected, bool up)
{
    const int n = int(keys.size());
    if (n < 2)
        return -1;
    if (selected < 0 || selected >= n)
        throw Failure(91, QStringLiteral("Variável de objeto ou variável do bloco With não definida."));
    const int to = up ? selected - 1 : selected + 1;
    if (to < 0 || to >= n)
        return -1;
    keys.swapItemsAt(selected, to);
    return to;
}

SectionItem MovedItem(const QString& key)
{
    // Parts as split from the whole key: "%key%" stays glued to the table.
    const QStringList parts = key.split(u'|');
    const QString field = parts.value(1);
    const bool blank = field == QLatin1String(" ");
    SectionItem item;
    item.key = key;
    item.text = blank || key.contains(kFreeTable) ? field : parts.value(5);
    item.type = parts.value(3);
    item.size = parts.value(2);
    // The mark is still attached to part 0, so the table is compared with the mark in front. Free
    // and blank fields show the description as their note, others the alias.
    item.obs = blank || parts.value(0) == kKeyMark + kFreeTable ? parts.value(4) : parts.value(5);
    item.colour = ColourOfKey(key);
    return item;
}

namespace testing {
void setIndexLockWait(int ms)
{
    gLockWait = ms;
}
} // namespace testing

EditorState& editorState()
{
    // Created on the first call and shared from then on: callers get a reference, so a change made
    // by one is seen by the others.
    static EditorState state;
    return state;
}

// Gives callers elsewhere a connection with the same lock wait as the editor's own.
db::Database OpenEditorIndex(db::Mode mode)
{
    return editorIndex(mode);
}

// Works on the caller's connection, so it can be part of a transaction the caller has open there.
// A name without rows deletes nothing and is not reported.
void DeleteLayout(db::Database& index, const QString& name)
{
    index.exec("DELETE FROM exp_export WHERE exp_template = ?", {name});
}

} // namespace qor::exporting
