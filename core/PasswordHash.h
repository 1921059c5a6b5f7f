#pragma once
#include <QString>

namespace qor::core {
// Salted argon2id hash of a user password (the salt lives inside the returned text).
QString HashPassword(const QString& password);
bool VerifyPassword(const QString& password, const QString& stored);
// A random password of `length` letters and digits.
QString RandomPassword(int length = 12);
// A random text of `length` lower-case letters "a" to "z".
QString RandomLowerLetters(int length);
} // namespace qor::core
