#pragma once
// Deleting a set of files together with database changes: every file is first moved aside in
// its own folder, so that a failure before the commit can put all of them back.
#include <QString>
#include <QStringList>
#include <QVector>

namespace qor::history {

class FileRemoval {
public:
    FileRemoval() = default;
    FileRemoval(const FileRemoval&) = delete;
    FileRemoval& operator=(const FileRemoval&) = delete;
    // Puts back whatever was moved aside and not finished.
    ~FileRemoval();

    // Moves `path` aside. Returns an error text, empty on success.
    QString setAside(const QString& path);
    // Puts every file moved aside back under its name.
    void restore();
    // Deletes the files moved aside; returns a line for each one that could not be deleted.
    QStringList finish();
    int count() const { return moved_.size(); }

private:
    struct Moved {
        QString original;
        QString aside;
    };
    QVector<Moved> moved_;
};

// Renames files to new names in the same folder without overwriting anything; all or none.
class FileRenames {
public:
    FileRenames() = default;
    FileRenames(const FileRenames&) = delete;
    FileRenames& operator=(const FileRenames&) = delete;
    ~FileRenames();

    void add(const QString& from, const QString& to) { plan_.append({from, to, {}}); }
    // Returns an error text, empty when every file has its new name; on failure nothing is renamed.
    QString apply();
    // Gives every renamed file its old name back.
    void undo();
    // Keeps the new names (the database changes that go with them were committed).
    void keep()
    {
        plan_.clear();
        done_ = 0;
    }

private:
    // Gives the old names back to the finished steps and to the first `temped` steps.
    void rollback(int temped);
    struct Step {
        QString from;
        QString to;
        QString temp;
    };
    QVector<Step> plan_;
    int done_ = 0; // steps whose file carries its new name
};

} // namespace qor::history
