#pragma once
// What the windows of one run share: the current statement, the history window's flags, the
// cancel flag and the busy state. Every change is signalled, so the main window's menus and tool
// bar follow them without any window reaching into the main window.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qor::core {

// An account-summary group of the index database as the history list shows it: values as read,
// month and year of import as whole numbers.
struct StatementGroup {
    QString fileType;
    QString company;
    QString account;
    int month = 0;
    int year = 0;
    bool operator==(const StatementGroup&) const = default;
};

// What the history window's list has chosen, as the window publishes it on every change: the
// selected row's statement file ("" for none) and, for an account-summary row, its group; the
// ticked rows' files in list order. Empty while the window is not open.
struct HistorySelection {
    QString file;
    std::optional<StatementGroup> group;
    QStringList ticked;
    bool operator==(const HistorySelection&) const = default;
};

class Session : public QObject {
    Q_OBJECT
public:
    // The current statement: a statement database's file name, or the key of an account-summary
    // group of the index database.
    QString statementFile() const { return statementFile_; }
    void setStatementFile(const QString& file);
    // The current statement is an LW statement.
    bool statementIsLW() const { return statementIsLW_; }
    void setStatementIsLW(bool lw);
    // The group of the current statement when it is an account-summary group ("VemlaIndex,...").
    // A new statement file drops it; the opener sets it after the file.
    const std::optional<StatementGroup>& statementGroup() const { return statementGroup_; }
    void setStatementGroup(const std::optional<StatementGroup>& group);

    const HistorySelection& historySelection() const { return historySelection_; }
    void setHistorySelection(const HistorySelection& selection);

    // Open has shown the history window (the program never sets it back).
    bool historyOpened() const { return historyOpened_; }
    void setHistoryOpened(bool opened);
    // The history window exists right now.
    bool historyWindowOpen() const { return historyWindowOpen_; }
    void setHistoryWindowOpen(bool open);
    // A Cancel was pressed in the password or the purge window.
    bool cancelled() const { return cancelled_; }
    void setCancelled(bool cancelled);
    // An import is running; the main window stays open until it ends.
    bool importing() const { return importing_; }
    void setImporting(bool importing);
    // A long run holds the program (taken through BusyGuard).
    bool busy() const { return busy_; }

    // Events of the history windows that the main window's entries answer.
    void noteHistoryRowClicked() { emit historyRowClicked(); }
    void noteFileHistoryClosed() { emit fileHistoryClosed(); }
    // A window listing statements (the renamings) closed: the entries return as after the history's.
    void noteStatementWindowClosed() { emit statementWindowClosed(); }

    // Back to the values of a new run, each change signalled (tests).
    void reset();

signals:
    void statementChanged();
    void historyOpenedChanged(bool opened);
    void historyWindowOpenChanged(bool open);
    void cancelledChanged(bool cancelled);
    void importingChanged(bool importing);
    void busyChanged(bool busy);
    void historyRowClicked();
    void fileHistoryClosed();
    void statementWindowClosed();

private:
    friend class BusyGuard;
    void setBusy(bool busy);

    QString statementFile_;
    bool statementIsLW_ = false;
    std::optional<StatementGroup> statementGroup_;
    HistorySelection historySelection_;
    bool historyOpened_ = false;
    bool historyWindowOpen_ = false;
    bool cancelled_ = false;
    bool importing_ = false;
    bool busy_ = false;
};

// The session of this process.
Session& session();

// Takes the busy state for its lifetime when it is free. A run that finds it held is refused;
// the steps inside a run do not take it again.
class BusyGuard {
public:
    explicit BusyGuard(Session& s = session());
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // False when another run held the state already.
    bool held() const { return held_; }

private:
    Session& session_;
    bool held_ = false;
};

inline const QString kBusyMessage = QStringLiteral("Aguarde o término da operação em andamento.");

// The start of a long run (import, backup, reception, export, report): takes the busy state, or
// says kBusyMessage and returns null when another run holds it. Steps inside a run don't call it.
std::unique_ptr<BusyGuard> StartRun();
// For what must not start while a run holds the program but is no run itself: says kBusyMessage
// and returns true when the state is held; takes nothing, so nothing that follows it flickers.
bool RefusedWhileBusy();

// The message of every action that needs a history row and finds none.
inline const QString kSelectRow = QStringLiteral("Selecione uma linha na tela de Histórico dos Arquivos Importados");
// Shows it: critical, titled "Sorbela - Vidariziz".
void NoStatementSelected();

} // namespace qor::core
