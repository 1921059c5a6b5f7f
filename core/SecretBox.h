#pragma once
// Secrets kept in the databases (the transfer account's password) are sealed with the
// installation's secret-box key; only the places that hand them on open them again.
#include <QByteArray>
#include <QString>

namespace qor::core {

// Sealed form: "sb1:" followed by base64 of nonce and box. The empty text stays empty.
// On failure (no usable key) returns an empty text and sets *error.
QString EncryptSecret(const QString& clear, QString* error = nullptr);
// Opens a sealed text. False (and *error) when the text is not sealed or was sealed under
// another key. The empty text opens as the empty text.
bool DecryptSecret(const QString& sealed, QString* clear, QString* error = nullptr);
// Whether a text has the sealed form (says nothing of the key).
bool IsSealedSecret(const QString& text);

// A stored password as every reader takes it (settings window, reception): a sealed text is
// opened with this installation's key, a text stored before sealing existed is used as it is.
// False (and *clear empty) when a sealed text cannot be opened here.
bool OpenStoredSecret(const QString& stored, QString* clear);

// The same with a given 32-byte key (tests, tools).
QString EncryptSecret(const QString& clear, const QByteArray& key, QString* error = nullptr);
bool DecryptSecret(const QString& sealed, const QByteArray& key, QString* clear, QString* error = nullptr);

} // namespace qor::core
