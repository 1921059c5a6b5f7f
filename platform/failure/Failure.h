#pragma once
// Failures as the user sees them: a number and a text, laid out the way each message asks for.
// The numbers shown are the system's own (run-time and database numbers of the original
// program); a failure of the database engine that maps to none of them is never shown as a bare
// number but as its Portuguese description followed by "(SQLite n)".
#include <QFileDevice>
#include <QString>
#include <exception>
#include <stdexcept>

namespace qor {

class Failure : public std::runtime_error {
public:
    // Numbers with a fixed meaning wherever they are shown.
    static constexpr int kTypeMismatch = 13; // a value that does not convert
    static constexpr int kDeviceIO = 57;     // the device failed a read or write
    static constexpr int kFileExists = 58;
    static constexpr int kDiskFull = 61; // the file system refused to grow a file
    static constexpr int kPermissionDenied = 70;
    static constexpr int kPathFileAccess = 75;        // any other file-system failure
    static constexpr int kPathNotFound = 76;          // a folder missing, or a file where it should be
    static constexpr int kInvalidNull = 94;           // a missing value where one is required
    static constexpr int kNoCurrentRecord = 3021;     // an update or delete that changed no row
    static constexpr int kDuplicateKey = 3022;        // a unique or primary-key violation
    static constexpr int kFileNotFound = 3024;        // a database file that is not there
    static constexpr int kBadPassword = 3031;         // a wrong key, or a file that is no database
    static constexpr int kDuplicateOutputName = 3062; // two output columns of one name
    static constexpr int kTableNotFound = 3078;
    static constexpr int kItemNotFound = 3265;

    // Portuguese description of one of the numbers above; empty for any other.
    static QString numberDescription(int number);
    // Portuguese description of a primary result code of the database engine; empty when unknown.
    static QString engineDescription(int code);

    Failure(int number, const QString& text);
    // The number shown; 0 when there is none (an engine failure that maps to no number, or a
    // failure without a number).
    int number() const { return number_; }
    QString text() const { return QString::fromUtf8(what()); }
    // The engine's primary result code when this is an engine failure that maps to no number.
    int engineCode() const { return engineCode_; }

protected:
    Failure(int number, const QString& text, int engineCode);

private:
    int number_;
    int engineCode_;
};

// A value that does not convert (a text that is no date, a field that is no number).
class ConversionError : public Failure {
public:
    explicit ConversionError(const QString& text) : Failure(kTypeMismatch, text) {}
};

// The layouts of "number + text" in the messages.
enum class FailureLayout {
    TextNumber,       // "text(n)"
    NumberText,       // "n text"
    NumberColonText,  // "n : text"
    NumberDashText,   // "n - text"
    NumberHyphenText, // "n-text"
    NumberJoined,     // "ntext"
    NumberLineText,   // "n" CR LF "text"
    LogText,          // "(n) - text"
    RunTime,          // "Erro em tempo de execução 'n':" CR LF CR LF "text"
};

// An engine failure that maps to no number reads "text (SQLite n)" in every layout (the
// run-time layout keeps its heading without a number).
QString FormatFailure(int number, const QString& text, FailureLayout layout);
QString FormatFailure(const Failure& f, FailureLayout layout);
// A Failure as above; any other exception with number 0 and its own text.
QString FormatFailure(const std::exception& e, FailureLayout layout);

// A file-system failure (an errno value) on `path`, under the numbers above.
Failure FileFailure(int err, const QString& path);
// The Portuguese description of an errno value, for messages that end with the system's reason
// (the C library's own text is English).
QString SystemErrorText(int err);
// The reason a call on `file` has just failed: the errno it left, in Portuguese; the file's own
// text when no system error was left. Called right after the failing call.
QString FileErrorText(const QFileDevice& file);

// Number and text of any exception: a Failure's own, else 0 and what().
int FailureNumber(const std::exception& e);
QString FailureDescription(const std::exception& e);

} // namespace qor
