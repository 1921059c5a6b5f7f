#pragma once
// The export window: the stored layouts, their fields and formats, the export folder and the
// schedule of the automatic export; the carrier of every interactive export. Its form-level
// values live in exporting::editorState(), so they outlive each window.
#include "export/LayoutEditor.h"
#include "export/gui/ExportConditionsPanel.h"
#include "export/gui/ExportFreeFieldEditor.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor::exporting {

class ExportSectionList;

// The controls of the free-field frame and of the conditions panel are the children's own, as
// members of the window too.
class ExportWizard : public QWidget, public FreeFieldControls, public ConditionsPanelControls {
    Q_OBJECT
public:
    // Shows the one window of the process (loading it afresh when it is unloaded) for the current
    // statement; `again`: the export writes every transaction whatever its mark.
    static ExportWizard* open(bool again);
    // The loaded window, or nullptr.
    static ExportWizard* instance();
    // The automatic export after an import: the window is loaded and shown for the run and
    // unloaded after its box when it was not loaded before (loaded, it stays as it is).
    static void RunAutomaticExport();
    // Registers RunAutomaticExport as the import's automatic export.
    static void InstallAutomaticExport();
    // The window of the process, loaded or not, or nullptr before the first opening.
    static ExportWizard* shared();

    ExportWizard();
    ~ExportWizard() override;

    void Form_Load();
    void GetExportData();
    void GetlstFields();
    void getDates();
    void getNumbers();
    void GetMyArrays();
    void MakePeriodList(const QString& kind);
    void ClearFields();
    void disableFields();
    void EnableFields(const QString& state);
    void ExportNow();
    void SaveData();

    void InsertInto(int section);
    // Section lists by index (0 header, 1 transactions, 2 trailer): selection, moves, removals.
    void lstSection_Click(int section);
    void lstSection_DblClick(int section);
    void lstSection_GotFocus(int section);
    void cmdUp_Click(int section);
    void cmdDown_Click(int section);
    void lblExcluirSel_Click(int section);
    void lblExcluirTodos_Click(int section);
    // The size of a placed field, edited in the free-field frame.
    void lblEditField_Click(int section);
    void EditHeader();
    void EditTransaction();
    void EditTrailer();
    void cmdRefresh_Click();
    // The three insert buttons; never switched on while a placed field is under edit.
    void EnableInsertButtons(bool on);
    void lstFields_ItemCheck(QTreeWidgetItem* item);
    void lblClearFields_Click();
    void cmdNovoTemplate_Click();
    void cmdEditarTemplate_Click();
    void cmdApagarTemplate_Click();
    void cmdSave_Click();
    void cmdExport_Click();
    void cmdCancel_Click();
    void cmdPath_Click();
    void CboTemplates_Click(int index);
    void lbl_exp_clear_Click();
    void opt_daily_Click();
    void opt_weekly_Click();
    void opt_monthly_Click();

    // Controls (the tests drive them). Those of the section lists, the free-field frame and the
    // conditions panel belong to those child widgets; the window works through the children.
    QComboBox *CboTemplates, *CboDate, *CboNumber, *cbo_period;
    QLineEdit *txtTemplate, *txtPath, *txtFile, *txt_hour, *txt_exp_type;
    QCheckBox* ChkDefault;
    QGroupBox* FraTipoExport;
    std::array<QRadioButton*, 2> OptTipoExport;
    QPushButton *cmdPath, *cmdNovoTemplate, *cmdEditarTemplate, *cmdApagarTemplate, *cmdSave, *cmdExport, *cmdCancel;
    QPushButton *cmdHeader, *cmdTransactions, *cmdTrailer;
    std::array<QPushButton*, 3> cmdUp, cmdDown;
    QTreeWidget *lstFields, *lstHeader, *lstTransaction, *lstTrailer;
    QLabel* lblClearFields;
    std::array<QLabel*, 3> lblConditional, lblEditField, lblExcluirSel, lblExcluirTodos, Label2;
    QGroupBox *fraFreeField, *fra_scheduler;
    QRadioButton *opt_daily, *opt_weekly, *opt_monthly;
    QLabel* lbl_exp_clear;
    QStatusBar* StatusBar1;
    std::array<QLabel*, 2> panels;
    QString mstrTipoExport;

    QTreeWidget* sectionList(int section) const;
    // A section item added to a list, drawn by its colour.
    static QTreeWidgetItem* addItem(QTreeWidget* list, const SectionItem& item);
    // The shown section item of a list row.
    static SectionItem itemOf(const QTreeWidgetItem* row);

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

protected:
    // Closing unloads: the window hides and keeps its instance.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void showLayout(const LoadedLayout& layout, bool withItems);
    void setStatus(const QString& statement);
    LayoutToSave gather() const;
    void unload();
    // Loads the window when unloaded and shows it for the current statement.
    static ExportWizard* showLoaded();
    void resetControls();
    void focusControl(const QString& name);
    void moveItem(int section, bool up);
    void editSection(int section);
    std::array<ExportSectionList*, kSectionCount> sections_;
    ExportFreeFieldEditor* freeField_;
    bool loadFailed_ = false;
    bool loaded_ = false;
    bool everLoaded_ = false;
    bool checking_ = false;

    // The conditions panel of the transaction fields (ExportWizardConditions.cpp).
public:
    void lblConditional_Click(int index);
    void IFfields(const QString& key);
    void cmdIFFieldsOk_Click();
    void cmdIFFieldsClear_Click();
    void cmdIFFieldsCancel_Click();
    void Label12_Click();

    QFrame* picIFFields;

private:
    void buildConditionsPanel();
    // The sections come back as they were before the panel was shown.
    void conditionsPanelClosed();
    ExportConditionsPanel* conditions_;
    // The section controls disabled while the panel is shown, with their state before.
    QVector<QPair<QWidget*, bool>> blockedByPanel_;
};

} // namespace qor::exporting
