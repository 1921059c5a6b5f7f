#pragma once
// A failure inside a reception run, with the number and description its messages show.
#include <QString>
#include <exception>
#include <stdexcept>

namespace qor::reception {

class RunFailure : public std::runtime_error {
public:
    RunFailure(int number, const QString& description) : std::runtime_error(description.toStdString()), number_(number)
    {
    }
    int number() const { return number_; }

private:
    int number_;
};

// A configuration value the run needs is Null.
inline constexpr int kNullValue = 94;
// A folder the run lists is not there.
inline constexpr int kPathNotFound = 76;

struct Failure {
    int number = 0;
    QString description;
    bool busy = false; // the database is held by another connection (busy or locked)
};
// Engine failures keep the engine's code and read as its Portuguese description followed by
// "(SQLite n)"; a value that does not convert is 13.
Failure FailureOf(const std::exception& e);

} // namespace qor::reception
