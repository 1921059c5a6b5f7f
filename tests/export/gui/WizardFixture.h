/*
 * Prepares what an export window test needs and gives it a way to the window's inner controls by
 * their object names. SetUp installs the base, resets the shared editor state and puts a statement
 * with one spend into the session, all before a test opens the window. A test then stores layouts
 * made from sample(), drives the window and compares what rows(), config() or dump() read before
 * and after. These readers open the index database again on each call, so they show what is stored
 * and not what the controls hold. TearDown deletes the window before the base removes the
 * installation under it.
 */
#pragma once
// The export window's tests: an installation with a statement, a host for the window, and
// readers of the layout rows, the configuration rows and the lists.
#include "core/Router.h"
#include "export/gui/ExportConditionsPanel.h"
#include "export/gui/ExportWizard.h"
#include "tests/export/ExportFixtures.h"
#include "tests/support/gui/AreaHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <array>
#include <stdexcept>

namespace qor::test {

using exporting::ExportWizard;

inline const QString kNumero = QStringLiteral("número");

// A control of a window found by its name, as a user's tools find it.
template <class T> T* named(const QObject* in, const QString& name)
{
    // findChild searches the whole tree below the given object and returns one match. Where
    // several controls share a name, the caller must pass a parent narrow enough to hold just one
    // of them.
    T* c = in->findChild<T*>(name);
    // A missing or renamed control ends the test with its name instead of a null pointer used
    // later on.
    if (!c)
        throw std::runtime_error("no control named " + name.toStdString());
    return c;
}

// The controls of the export window's children, found by their names: the sections (0 header,
// 1 transactions, 2 trailer), whose controls share their names, the free-field frame and the
// conditions panel.
struct WizardChildren {
    // All controls are looked up at once, so one missing name throws even in a test that does not
    // use that control. The pointers are not owned and hold only as long as the window's children
    // live.
    explicit WizardChildren(const QWidget* w)
    {
        const char* const sections[] = {"Header", "Transaction", "Trailer"};
        for (int s = 0; s < 3; ++s) {
            // The names are put together from the section: for s = 1, "sectionTransaction" holds
            // "lstTransaction".
            const auto* section = named<QWidget>(w, QStringLiteral("section") + sections[s]);
            lists[s] = named<QTreeWidget>(section, QStringLiteral("lst") + sections[s]);
            // The search starts at the section and not at the window, where all three rounds would
            // look for the same name in the same tree.
            Label2[s] = named<QLabel>(section, "Label2");
            cmdUp[s] = named<QPushButton>(section, "cmdUp");
            cmdDown[s] = named<QPushButton>(section, "cmdDown");
            lblConditional[s] = named<QLabel>(section, "lblConditional");
            lblEditField[s] = named<QLabel>(section, "lblEditField");
            lblExcluirSel[s] = named<QLabel>(section, "lblExcluirSel");
            lblExcluirTodos[s] = named<QLabel>(section, "lblExcluirTodos");
        }
        lstHeader = lists[0], lstTransaction = lists[1], lstTrailer = lists[2];
        // The frame, and below it the panel, must be found before their own controls, because each
        // serves as the starting point for those searches.
        fraFreeField = named<QGroupBox>(w, "fraFreeField");
        txtFieldFree = named<QLineEdit>(fraFreeField, "txtFieldFree");
        txtSize = named<QLineEdit>(fraFreeField, "txtSize");
        txtObs = named<QLineEdit>(fraFreeField, "txtObs");
        cbType = named<QComboBox>(fraFreeField, "cbType");
        cmdRefresh = named<QPushButton>(fraFreeField, "cmdRefresh");
        // findChild matches the class as well as the name, so the panel must really be an
        // ExportConditionsPanel; field() depends on that.
        picIFFields = named<exporting::ExportConditionsPanel>(w, "picIFFields");
        Label14 = named<QLabel>(picIFFields, "Label14");
        Label12 = named<QLabel>(picIFFields, "Label12");
        lblTitleIfField = named<QLabel>(picIFFields, "lblTitleIfField");
        txtIFField = named<QLineEdit>(picIFFields, "txtIFField");
        txtIFFieldValue = named<QLineEdit>(picIFFields, "txtIFFieldValue");
        txt_fill = named<QLineEdit>(picIFFields, "txt_fill");
        opt_left = named<QRadioButton>(picIFFields, "opt_left");
        opt_right = named<QRadioButton>(picIFFields, "opt_right");
        chk_zeros = named<QCheckBox>(picIFFields, "chk_zeros");
        cmdIFFieldADD = named<QPushButton>(picIFFields, "cmdIFFieldADD");
        cmdIFFieldsOk = named<QPushButton>(picIFFields, "cmdIFFieldsOk");
        cmdIFFieldsClear = named<QPushButton>(picIFFields, "cmdIFFieldsClear");
        cmdIFFieldsCancel = named<QPushButton>(picIFFields, "cmdIFFieldsCancel");
        lstIFFieldsADD = named<QTreeWidget>(picIFFields, "lstIFFieldsADD");
    }
    // The field the conditions panel works on.
    const exporting::ExportConditionsPanel::Field& field() const { return picIFFields->field(); }

    std::array<QTreeWidget*, 3> lists;
    QTreeWidget *lstHeader, *lstTransaction, *lstTrailer;
    std::array<QLabel*, 3> Label2, lblConditional, lblEditField, lblExcluirSel, lblExcluirTodos;
    std::array<QPushButton*, 3> cmdUp, cmdDown;
    QGroupBox* fraFreeField;
    QLineEdit *txtFieldFree, *txtSize, *txtObs;
    QComboBox* cbType;
    QPushButton* cmdRefresh;
    exporting::ExportConditionsPanel* picIFFields;
    QLabel *Label14, *Label12, *lblTitleIfField;
    QLineEdit *txtIFField, *txtIFFieldValue, *txt_fill;
    QRadioButton *opt_left, *opt_right;
    QCheckBox* chk_zeros;
    QPushButton *cmdIFFieldADD, *cmdIFFieldsOk, *cmdIFFieldsClear, *cmdIFFieldsCancel;
    QTreeWidget* lstIFFieldsADD;
};

// The base for the window's tests. Each test gets a new object and so passes through SetUp and
// TearDown by itself.
class ExportWizardTest : public ExportInstall {
protected:
    // As a member, the host is destroyed after TearDown has run, so it is still there when the
    // window is deleted.
    AreaHost host;
    QString st;

    void SetUp() override
    {
        ExportInstall::SetUp();
        // The editor state is shared by the whole process. Without this reset, a test that ended
        // in the middle of an edit would hand its flags to the next one.
        exporting::editorState() = {};
        // An empty action is registered for History, so going to that window during a test does
        // nothing.
        core::router().add(core::WindowId::History, [] {});
        st = statement();
        card(st, 321, "EMPRESA UM", 376600003211001, "JOSE");
        // The spend carries the number of the card added just before, which ties the two together
        // in the statement.
        spend(st, 376600003211001, 0, "2024-03-05", "+", 18990);
        core::session().setStatementFile(st);
    }
    void TearDown() override
    {
        // The window belongs to the process and not to the fixture, so it would otherwise reach
        // the next test with old contents. Deleting a null pointer does nothing.
        delete ExportWizard::shared();
        ExportInstall::TearDown();
    }

    // Two header fields, two transaction fields and one trailer field make the five rows the tests
    // count. Name and default flag are left as StoredLayout sets them, so a test that stores a
    // second layout changes these itself.
    static StoredLayout sample()
    {
        StoredLayout l;
        Field company = column("EMP_Empresa", "EMP_NumComp", 4, kNumero);
        company.ht = "HT";
        company.alias = QString::fromUtf8("Número da Companhia");
        l.header = {freeField("H", 1), company};
        Field value = column("TRA_Transacao", "TRA_ValTransa", 12, "moeda");
        value.alias = QString::fromUtf8("Valor da Transação");
        value.description = QString::fromUtf8("Descrição");
        l.transaction = {freeField("T", 1), value};
        l.trailer = {freeField("Z", 1)};
        return l;
    }
    static QStringList rows()
    {
        // The rows are ordered by rowid, as SQL promises no order without it and tests compare
        // rows by position.
        return queryLines(core::openIndex(db::Mode::ReadOnly),
                          "SELECT exp_template, exp_fl_default, exp_type, exp_order, exp_table,"
                          " exp_field, exp_field_alias FROM exp_export ORDER BY rowid",
                          '/', "");
    }
    static QStringList config()
    {
        // All columns are read, so a change to a column that no test names still shows up in a
        // comparison.
        return queryLines(core::openIndex(db::Mode::ReadOnly), "SELECT * FROM cfg_config ORDER BY rowid");
    }
    // Every row of a table, each value as the engine's literal (type and bytes), rowid first.
    static QStringList dump(const QString& table)
    {
        db::Database d = core::openIndex(db::Mode::ReadOnly);
        // quote() keeps apart values that look alike as plain text: NULL from the empty text '',
        // and the number 15 from the text '15'.
        QStringList columns{QStringLiteral("quote(rowid)")};
        for (const db::FieldInfo& f : d.fields(table))
            columns << QStringLiteral("quote(%1)").arg(db::quoteIdentifier(f.name));
        // Both texts go into one arg call, which fills the places in a single pass. A percent sign
        // inside a column name is then not taken for a place to fill.
        const db::RecordSet rs = d.query(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns.join(','), db::quoteIdentifier(table)));
        QStringList out;
        for (int i = 0; i < rs.count(); ++i) {
            QStringList cells;
            for (const QVariant& v : rs.row(i))
                cells << v.toString();
            out << cells.join('|');
        }
        return out;
    }
    static QStringList texts(const QTreeWidget* list, int column = 0)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    static ExportWizard* open(bool again = false) { return ExportWizard::open(again); }
    // The lookup runs anew on each call. After the window has been reopened, call this again
    // instead of keeping an earlier result.
    static WizardChildren ui(const QWidget* w) { return WizardChildren(w); }
    // A picture of the window when QOR_EXPORT_SHOTS names a folder.
    void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QOR_EXPORT_SHOTS");
        if (dir.isEmpty())
            return;
        // The area is sized and shown and pending events are handled first, so that the layout is
        // settled when the picture is taken.
        host.area.resize(1400, 900);
        host.area.show();
        QCoreApplication::processEvents();
        w->grab().save(dir + "/editor-" + name + ".png");
    }
};

} // namespace qor::test
