#pragma once
// Pieces the export window and its child widgets share: link labels, labelled boxes, typing
// limits, the field lists' look and their rows.
#include "export/LayoutEditor.h"

#include <QString>
#include <exception>
#include <initializer_list>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qor::exporting {

// A label used as a link; switched off, it reads as plain greyed text like the buttons beside it.
QLabel* EditorLink(const QString& text, QWidget* parent);
// A label that names `box` for a screen reader.
QLabel* BuddyLabel(const QString& text, QWidget* box, QWidget* parent);
// Typing stops at `max` characters; text set by code stays whole.
void LimitTyping(QLineEdit* box, int max);
// Unchecks every option of an exclusive group.
void ClearOptions(std::initializer_list<QRadioButton*> options);
// A failure as the editor's messages show it: number, " - ", text.
QString EditorFailureText(const std::exception& e);

// A list of fields with the columns "Nome Campo", "Tipo", "Tamanho", "OBS": the catalog or a
// section.
QTreeWidget* FieldListView(QWidget* parent, bool catalog);
// A list row showing a section item: its key, texts and colour.
void ShowFieldItem(QTreeWidgetItem* row, const SectionItem& item);
// A section item added to a list, drawn by its colour.
QTreeWidgetItem* AddFieldItem(QTreeWidget* list, const SectionItem& item);
// The shown section item of a list row.
SectionItem FieldItemOf(const QTreeWidgetItem* row);
// The first selected row, or nullptr.
QTreeWidgetItem* SelectedRow(const QTreeWidget* list);

} // namespace qor::exporting
