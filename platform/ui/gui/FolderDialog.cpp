#include "platform/ui/gui/FolderDialog.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace qor::ui {

namespace {

// The file-system model names a folder's kind and writes its date in the language and form of
// the machine; the list shows them as the program's locale does.
class LocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    enum Column { Kind = 2, Modified = 3 };

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || (index.column() != Kind && index.column() != Modified))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == Modified)
            return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
        if (info.isDir())
            return QStringLiteral("Pasta");
        return info.suffix().isEmpty() ? QStringLiteral("Arquivo")
                                       : QStringLiteral("Arquivo ") + info.suffix().toUpper();
    }
};

} // namespace

FolderDialog::FolderDialog(QWidget* parent, const QString& caption, const QString& start)
    : QFileDialog(parent, caption, start)
{
    setObjectName(QStringLiteral("FolderDialog"));
    // The desktop's own dialog would speak the machine's language, not the program's.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setProxyModel(new LocaleColumns(this));
    // The kind and date columns as wide as their texts and headings.
    if (auto* list = findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int c : {int(LocaleColumns::Kind), int(LocaleColumns::Modified)})
            list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

QString FolderDialog::pick(QWidget* parent, const QString& caption, const QString& start)
{
    FolderDialog d(parent, caption, start);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().constFirst();
}

} // namespace qor::ui
