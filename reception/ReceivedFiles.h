#pragma once
// The files of the reception folder: the import names of the received TQ files, the LW run's
// note of newly arrived files, and the clean-up of empty text files.
#include <QString>

namespace qor::reception {

inline const QString kTqFilePrefix = QStringLiteral("BRS_DAVONIA_FILE");
inline const QString kLwFilePrefix = QStringLiteral("BRS_LW4410");

// Deletes the file at `path` when there is one; false when it is there and cannot be deleted.
bool ApagaArquivo(const QString& path);

// Gives the received TQ files of `folder` their import names (_CC_ -> _CU_, _CM_ -> _ME_,
// _CP_ -> _EM_, _TR_ -> _GA_, letters compared without regard to case), replacing a file of the
// new name. False when a file could not be renamed, which ends the renaming.
bool RenomeiaArquivosRecebidos(const QString& folder);

// Deletes the empty "*.txt" files of a folder; files that cannot be deleted stay.
void DeleteEmptyTextFiles(const QString& folder);
// Whether a folder holds a "*.txt" file.
bool HasTextFiles(const QString& folder);

// The LW run's view of the reception folder: the text files there before the transfer and
// those that arrived.
class ReceivedFiles {
public:
    // snapshot true: starts over and notes the files there now; false: notes the files not
    // noted by the snapshot. False when the folder is not there.
    bool ComparaArquivosRecebidos(const QString& folder, bool snapshot);
    // Whether a name was there at the snapshot (the whole name, letter case included).
    bool ArquivoNaLista(const QString& name) const;

    QString existing() const { return mstrArquivosExistentes; }
    QString received() const { return mstrArquivosRecebidos; }
    int count() const { return mintArquivosRecebidos; }
    // "Nenhum Arquivo Recebido", or "<n> Arquivos recebidos (<names>)".
    QString Note() const;

private:
    QString mstrArquivosExistentes;
    QString mstrArquivosRecebidos;
    qint16 mintArquivosRecebidos = 0;
};

} // namespace qor::reception
