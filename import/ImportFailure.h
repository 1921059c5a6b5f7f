#pragma once
// Number and description of a caught failure, as the import's messages show them.
#include <QString>
#include <stdexcept>

namespace qor {

// A failure of an import step with the number it is reported under.
class NumberedFailure : public std::runtime_error {
public:
    NumberedFailure(const QString& text, int number) : std::runtime_error(text.toStdString()), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

// The database engine's code; a numbered failure's number; 13 (type mismatch) for a value that
// does not convert; 0 otherwise.
int FailureNumber(const std::exception& e);
QString FailureDescription(const std::exception& e);

} // namespace qor
