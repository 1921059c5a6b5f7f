#pragma once
// What the master-data windows share: a child list window with its placement, heading sort and
// keyboard buttons; a modal maintenance dialog with its edit flag, placement and leave steps; text
// boxes whose key filter and length limit apply to what the user types or pastes.
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <utility>

class QPushButton;
class QTreeWidget;

class QGridLayout;
class QLabel;

namespace qor::masterdata {

using ui::px;
using ui::WaitCursor;

// A list item that sorts by the text of the sort column, without regard to letter case.
class TextItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

// A report-style list: one selected row at a time, headings with their widths in twips.
QTreeWidget* NewList(QWidget* parent, const char* name, const QStringList& headings, const QList<int>& widthsTwips);
// The selected row of a list, or nullptr.
QTreeWidgetItem* SelectedItem(const QTreeWidget* list);
// A button of the design size (1350 x 315 twips, wider when its caption needs it).
QPushButton* PatternButton(QWidget* parent, const char* name, const QString& caption, const QString& tip = {});

// Sorting by a heading click: the clicked column becomes the sort column and the list's one
// direction flips whichever column was clicked (the first click sorts ascending); a refill keeps
// the list sorted so.
class HeadingSort : public QObject {
public:
    explicit HeadingSort(QTreeWidget* list);
    void click(int column);
    void resort(); // after a refill
    bool on() const { return on_; }
    Qt::SortOrder order() const { return order_; }

private:
    QTreeWidget* list_;
    bool on_ = false;
    int column_ = 0;
    Qt::SortOrder order_ = Qt::DescendingOrder;
};

// The list window of the pattern: a child of the main window with a minimum size, its placement
// restored when it loads and saved when it closes.
class MasterListWindow : public QWidget {
    Q_OBJECT
public:
    // Restores the placement and fills the lists; the opener calls it once before showing.
    virtual void Form_Load();
    // Closes the window (its frame inside the main window).
    void closeWindow();

protected:
    MasterListWindow(const char* name, const QString& caption, int minWidthTwips, int minHeightTwips,
                     QWidget* parent = nullptr);
    // Enter presses `button` (the window's default button), Esc presses `cancel` when given.
    void setKeyButtons(QPushButton* button, QPushButton* cancel = nullptr);
    void closeEvent(QCloseEvent* e) override;
    // What the window does on closing after its placement is saved.
    virtual void Form_Unload() {}
};

// The maintenance dialog of the pattern: modal, one row, the public edit flag `Alterar`; its
// placement restored when it loads and saved when it closes.
class MasterDialog : public QDialog {
    Q_OBJECT
public:
    bool Alterar = false;
    // Activates the dialog (caption and boxes from `Alterar`) and shows it modally.
    int Show();
    virtual void Form_Activate() {}

protected:
    // `escapeCancels`: Esc closes the dialog; otherwise Esc does nothing.
    MasterDialog(const char* name, const QString& caption, bool escapeCancels, QWidget* parent);
    // Restores the placement once the layout has fixed the size.
    void place();
    // A label of the dialog named `name`.
    QLabel* newLabel(const char* name, const QString& text);
    // Labels and their boxes row by row, each box at its own width on the left.
    static QGridLayout* labelledRows(std::initializer_list<std::pair<QLabel*, QWidget*>> rows);
    // `step` runs when `box` loses the focus to another control of the dialog, and before OK
    // acts while `box` has the focus; false keeps the focus in the box and stops OK.
    void setLeaveStep(QWidget* box, std::function<bool()> step);
    // The leave step of the focused box, if it has one; false when it refused.
    bool leaveFocusedBox();
    // Buttons that a click does not focus, so that OK finds the box the user was in.
    static void keepFocusOnClick(QPushButton* button);
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool escapeCancels_;
    bool leaving_ = false;
    QHash<QObject*, std::function<bool()>> leaveSteps_;
};

// A text box whose key filter and length limit apply to what the user types, pastes or drops;
// text set by code is taken as it is.
class FilteredBox : public QLineEdit {
    Q_OBJECT
public:
    FilteredBox(QWidget* parent, const char* name, int typingLimit, std::function<bool(QChar)> accepts = {});

private:
    void filterEdit();
    int limit_;
    std::function<bool(QChar)> accepts_;
    QString last_;
};

// Key filters of the dialogs.
bool DigitBlankPoint(QChar c);
bool DigitBlankPointComma(QChar c);
bool LetterBlankDashPointSlash(QChar c);
bool CapitalOrBlank(QChar c);

} // namespace qor::masterdata
