/*
 * Lays out the boxes of a free field, filters what is typed into them and passes the user's
 * actions on as signals. The window reads the boxes through the getters and drives their state
 * through the setters; nothing here changes a section. The same boxes serve two uses: composing a
 * new field, and showing a placed one through showField, which may lock all but the size. Locked
 * boxes stay so until setBoxesEnabled opens them again.
 */
#include "export/gui/ExportFreeFieldEditor.h"

#include "export/gui/EditorParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace qor::exporting {

namespace {

// Typing and pasting alike: the text that would result is judged.
class FreeTextFilter : public QValidator {
public:
    explicit FreeTextFilter(QObject* parent) : QValidator(parent) {}
    // There is no Intermediate state, so a refused edit is undone at once: pasting 51 characters
    // into an empty box leaves it empty instead of cutting the text to 50.
    State validate(QString& input, int&) const override
    {
        // "|" separates the parts of a field key, which carries the content and the note.
        return input.size() > 50 || input.contains(u'|') ? Invalid : Acceptable;
    }
};

class SizeFilter : public QValidator {
public:
    explicit SizeFilter(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override
    {
        // Empty text passes, so the box can be emptied; the largest size is 9999.
        if (input.size() > 4)
            return Invalid;
        // Compared with 0 to 9 directly, because QChar::isDigit would also accept digits of other
        // scripts.
        for (QChar c : input)
            if (c < u'0' || c > u'9')
                return Invalid;
        return Acceptable;
    }
};

} // namespace

ExportFreeFieldEditor::ExportFreeFieldEditor(QWidget* parent) : QGroupBox(QStringLiteral("Campo Livre"), parent)
{
    setObjectName(QStringLiteral("fraFreeField"));
    auto* free = new QGridLayout(this);
    txtFieldFree = new QLineEdit(this);
    // Each validator belongs to its box and is deleted with it.
    txtFieldFree->setValidator(new FreeTextFilter(txtFieldFree));
    txtSize = new QLineEdit(this);
    txtSize->setValidator(new SizeFilter(txtSize));
    txtSize->setMaximumWidth(txtSize->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    cbType = new QComboBox(this);
    txtObs = new QLineEdit(this);
    txtObs->setValidator(new FreeTextFilter(txtObs));
    cmdRefresh = new QPushButton(QStringLiteral("Atualizar"), this);
    // Stays off until the window calls setRefreshEnabled.
    cmdRefresh->setEnabled(false);
    free->addWidget(BuddyLabel(QStringLiteral("Conteúdo :  "), txtFieldFree, this), 0, 0);
    free->addWidget(txtFieldFree, 0, 1, 1, 3);
    free->addWidget(BuddyLabel(QStringLiteral("Tamanho :"), txtSize, this), 1, 0);
    free->addWidget(txtSize, 1, 1);
    free->addWidget(BuddyLabel(QStringLiteral("Tipo :"), cbType, this), 1, 2);
    free->addWidget(cbType, 1, 3);
    free->addWidget(BuddyLabel(QStringLiteral("Obs :"), txtObs, this), 2, 0);
    free->addWidget(txtObs, 2, 1, 1, 3);
    free->addWidget(cmdRefresh, 3, 3);
    free->setColumnStretch(3, 1);
    txtFieldFree->setObjectName(QStringLiteral("txtFieldFree"));
    txtSize->setObjectName(QStringLiteral("txtSize"));
    cbType->setObjectName(QStringLiteral("cbType"));
    txtObs->setObjectName(QStringLiteral("txtObs"));
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));

    // Only the user's own changes count; the window's own fillings do not.
    connect(txtFieldFree, &QLineEdit::textEdited, this, &ExportFreeFieldEditor::compositionEdited);
    connect(txtObs, &QLineEdit::textEdited, this, &ExportFreeFieldEditor::compositionEdited);
    connect(cmdRefresh, &QPushButton::clicked, this, &ExportFreeFieldEditor::refreshClicked);
}

QString ExportFreeFieldEditor::content() const
{
    return txtFieldFree->text();
}

QString ExportFreeFieldEditor::size() const
{
    return txtSize->text();
}

QString ExportFreeFieldEditor::note() const
{
    return txtObs->text();
}

int ExportFreeFieldEditor::type() const
{
    return cbType->currentIndex();
}

void ExportFreeFieldEditor::setSize(const QString& size)
{
    txtSize->setText(size);
}

void ExportFreeFieldEditor::setTypes(const QStringList& types)
{
    cbType->clear();
    cbType->addItems(types);
    // Filling an empty combo box selects its first entry; this puts it back to no choice.
    cbType->setCurrentIndex(-1);
}

void ExportFreeFieldEditor::clearComposition()
{
    txtFieldFree->clear();
    txtObs->clear();
    cbType->setCurrentIndex(-1);
}

void ExportFreeFieldEditor::clear()
{
    txtFieldFree->clear();
    txtObs->clear();
    txtSize->clear();
    cbType->setCurrentIndex(-1);
}

// Also undoes the locking done by showField.
void ExportFreeFieldEditor::setBoxesEnabled(bool on)
{
    // The element type is spelled out because the pointers are of different classes.
    for (QWidget* w : std::initializer_list<QWidget*>{txtFieldFree, txtObs, txtSize, cbType})
        w->setEnabled(on);
}

void ExportFreeFieldEditor::setSizeEnabled(bool on)
{
    txtSize->setEnabled(on);
}

void ExportFreeFieldEditor::focusBox(Box box)
{
    // The casts give the branches one common type. Any value but Size and Type leads to the note.
    QWidget* w = box == Box::Size   ? static_cast<QWidget*>(txtSize)
                 : box == Box::Type ? static_cast<QWidget*>(cbType)
                                    : static_cast<QWidget*>(txtObs);
    w->setFocus();
}

// Fills the boxes from a placed item and locks those its colour does not allow to change.
void ExportFreeFieldEditor::showField(const SectionItem& item)
{
    txtFieldFree->setText(item.text);
    txtObs->setText(item.obs);
    txtSize->setText(item.size);
    // The position in TypeEntries() is used as the position in cbType, so both must hold the same
    // entries in the same order. For 0, the empty entry, and -1, an unknown type, the choice stays
    // as it was.
    const int type = TypeEntries().indexOf(item.type);
    if (type >= 1)
        cbType->setCurrentIndex(type);
    // A green item keeps the boxes as they were, enabled or not; it does not switch them on.
    if (item.colour != ItemColour::Green)
        for (QWidget* w : std::initializer_list<QWidget*>{txtFieldFree, txtObs, cbType})
            w->setEnabled(false);
}

void ExportFreeFieldEditor::setEditing(bool editing)
{
    // Changes the title alone; enabling the boxes and the button is up to the window.
    setTitle(editing ? QStringLiteral("Edição de Campo") : QStringLiteral("Campo Livre"));
}

void ExportFreeFieldEditor::setRefreshEnabled(bool on)
{
    cmdRefresh->setEnabled(on);
}

} // namespace qor::exporting
