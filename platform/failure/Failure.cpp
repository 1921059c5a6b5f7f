/*
 * Turns error numbers, SQLite result codes and errno values into Portuguese text, and lays
 * failures out as messages for display or logs. A failure carries its text as the exception's
 * UTF-8 message, plus a number and an engine code. Formatting starts from whichever exception was
 * caught: the overload for std::exception picks out a Failure by its dynamic type, the one for
 * Failure decides between engine code and number, and the one taking a number builds the final
 * string. The errno functions serve file operations, either as a Failure with a number or as plain
 * text.
 */
#include "platform/failure/Failure.h"

#include <QHash>
#include <cerrno>

namespace qor {

// An unlisted number gives a null QString, so a caller can test isEmpty() to see whether a
// description exists.
QString Failure::numberDescription(int number)
{
    // Built on the first call and only read afterwards; the language guarantees a single
    // initialisation even when threads arrive together.
    static const QHash<int, QString> known = {
        {kTypeMismatch, QStringLiteral("Tipos incompatíveis.")},
        {kNoCurrentRecord, QStringLiteral("Nenhum registro atual.")},
        {kDuplicateKey, QStringLiteral("As alterações solicitadas na tabela não foram bem-sucedidas porque criariam "
                                       "valores duplicados no índice, chave primária ou relacionamento.")},
        {kFileNotFound, QStringLiteral("Não foi possível encontrar o arquivo.")},
        {kBadPassword, QStringLiteral("Senha inválida.")},
        {kDuplicateOutputName, QStringLiteral("Alias de saída duplicado.")},
        {kTableNotFound, QStringLiteral("Tabela ou consulta de entrada não encontrada.")},
        {kItemNotFound, QStringLiteral("Item não encontrado nesta coleção.")},
    };
    return known.value(number);
}

// The keys are SQLite's primary result codes, and no masking is done here. An extended code must
// be reduced first: 2067 is not found and gives a null QString, while 2067 & 0xff = 19 finds the
// constraint text.
QString Failure::engineDescription(int code)
{
    static const QHash<int, QString> known = {
        {1, QStringLiteral("Erro de SQL ou banco de dados ausente.")},
        {2, QStringLiteral("Erro interno do mecanismo de banco de dados.")},
        {3, QStringLiteral("Permissão de acesso negada.")},
        {4, QStringLiteral("Operação interrompida.")},
        {5, QStringLiteral("O banco de dados está em uso por outro processo.")},
        {6, QStringLiteral("Uma tabela do banco de dados está bloqueada.")},
        {7, QStringLiteral("Memória insuficiente.")},
        {8, QStringLiteral("Tentativa de gravar em um banco de dados somente leitura.")},
        {9, QStringLiteral("Operação interrompida pelo usuário.")},
        {10, QStringLiteral("Erro de leitura ou gravação em disco.")},
        {11, QStringLiteral("O arquivo do banco de dados está corrompido.")},
        {12, QStringLiteral("Operação desconhecida.")},
        {13, QStringLiteral("O disco está cheio.")},
        {14, QStringLiteral("Não foi possível abrir o arquivo do banco de dados.")},
        {15, QStringLiteral("Erro no protocolo de bloqueio do banco de dados.")},
        {16, QStringLiteral("O banco de dados está vazio.")},
        {17, QStringLiteral("A estrutura do banco de dados foi alterada.")},
        {18, QStringLiteral("Texto ou dado grande demais.")},
        {19, QStringLiteral("Violação de restrição (valor duplicado ou obrigatório).")},
        {20, QStringLiteral("Tipos de dados incompatíveis.")},
        {21, QStringLiteral("Uso incorreto da biblioteca de banco de dados.")},
        {22, QStringLiteral("Recurso não suportado pelo sistema operacional.")},
        {23, QStringLiteral("Autorização negada.")},
        {24, QStringLiteral("Formato de banco de dados inválido.")},
        {25, QStringLiteral("Parâmetro fora do intervalo.")},
        {26, QStringLiteral("Senha inválida ou o arquivo não é um banco de dados.")},
    };
    return known.value(code);
}

// Engine code 0 marks a failure that did not come from SQLite; FormatFailure tests for it.
Failure::Failure(int number, const QString& text) : Failure(number, text, 0) {}

// The base class keeps the text as UTF-8, which is why readers of what() decode it with
// QString::fromUtf8.
Failure::Failure(int number, const QString& text, int engineCode)
    : std::runtime_error(text.toStdString()), number_(number), engineCode_(engineCode)
{
}

// With number 13 and text "X", TextNumber gives "X(13)", NumberJoined "13X" and LogText "(13) -
// X".
QString FormatFailure(int number, const QString& text, FailureLayout layout)
{
    const QString n = QString::number(number);
    switch (layout) {
    case FailureLayout::TextNumber:
        return text + '(' + n + ')';
    case FailureLayout::NumberText:
        return n + ' ' + text;
    case FailureLayout::NumberColonText:
        return n + QStringLiteral(" : ") + text;
    case FailureLayout::NumberDashText:
        return n + QStringLiteral(" - ") + text;
    case FailureLayout::NumberHyphenText:
        return n + '-' + text;
    case FailureLayout::NumberJoined:
        return n + text;
    case FailureLayout::NumberLineText:
        return n + QStringLiteral("\r\n") + text;
    case FailureLayout::LogText:
        return '(' + n + QStringLiteral(") - ") + text;
    case FailureLayout::RunTime:
        return QStringLiteral("Erro em tempo de execução '") + n + QStringLiteral("':\r\n\r\n") + text;
    }
    // Each case returns, so only a value outside the named layouts gets here. Leaving out a
    // default lets compilers that check enum switches report a layout added without a case.
    return text;
}

// A non-zero engine code takes precedence: the number is then left out and the SQLite code follows
// the text, as in "X (SQLite 5)". Of the layouts, only RunTime still makes a difference there,
// adding its heading without a number.
QString FormatFailure(const Failure& f, FailureLayout layout)
{
    if (f.engineCode() == 0)
        return FormatFailure(f.number(), f.text(), layout);
    const QString text = f.text() + QStringLiteral(" (SQLite ") + QString::number(f.engineCode()) + ')';
    return layout == FailureLayout::RunTime ? QStringLiteral("Erro em tempo de execução:\r\n\r\n") + text : text;
}

// An exception that is not a Failure is laid out under number 0, so NumberDashText gives "0 - "
// and its message.
QString FormatFailure(const std::exception& e, FailureLayout layout)
{
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        return FormatFailure(*f, layout);
    return FormatFailure(0, QString::fromUtf8(e.what()), layout);
}

Failure FileFailure(int err, const QString& path)
{
    // These values stand for any errno without a case below, such as EROFS or EBUSY.
    int number = Failure::kPathFileAccess;
    QString text = QStringLiteral("Erro de acesso ao caminho/arquivo");
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        number = Failure::kPathNotFound;
        text = QStringLiteral("Caminho não encontrado");
        break;
    case EACCES:
    case EPERM:
        number = Failure::kPermissionDenied;
        text = QStringLiteral("Permissão negada");
        break;
    case ENOSPC:
    case EDQUOT:
    // A file over the size limit shares the disk-full number here, though SystemErrorText words it
    // separately.
    case EFBIG:
        number = Failure::kDiskFull;
        text = QStringLiteral("Disco cheio");
        break;
    case EEXIST:
        number = Failure::kFileExists;
        text = QStringLiteral("Arquivo já existe");
        break;
    case EIO:
        number = Failure::kDeviceIO;
        text = QStringLiteral("Erro de E/S no dispositivo");
        break;
    default:
        break;
    }
    return Failure(number, text + QStringLiteral(": ") + path);
}

// Call it straight after the failed operation: errno belongs to the thread, not to the file, and a
// later call may overwrite it.
QString FileErrorText(const QFileDevice& file)
{
    // Copied before anything else runs, since even building a string could change errno. When it
    // is 0, Qt's own description is used.
    const int err = errno;
    return err != 0 ? SystemErrorText(err) : file.errorString();
}

QString SystemErrorText(int err)
{
    switch (err) {
    case ENOENT:
        return QStringLiteral("Arquivo ou pasta não encontrado");
    case ENOTDIR:
        return QStringLiteral("Um nome do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("É uma pasta");
    case EACCES:
        return QStringLiteral("Permissão negada");
    case EPERM:
        return QStringLiteral("Operação não permitida");
    case EROFS:
        return QStringLiteral("Sistema de arquivos somente para leitura");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disco cheio");
    case EFBIG:
        return QStringLiteral("Arquivo grande demais");
    case EEXIST:
        return QStringLiteral("Arquivo já existe");
    case EIO:
        return QStringLiteral("Erro de E/S no dispositivo");
    case ENAMETOOLONG:
        return QStringLiteral("Nome de arquivo muito longo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Arquivos abertos demais");
    case EBUSY:
        return QStringLiteral("Dispositivo ou recurso ocupado");
    case ETXTBSY:
        return QStringLiteral("Arquivo em uso");
    case EXDEV:
        return QStringLiteral("Os dois caminhos estão em dispositivos diferentes");
    default:
        // Keeps the raw value for diagnosis: 110 gives "Erro do sistema 110".
        return QStringLiteral("Erro do sistema %1").arg(err);
    }
}

// 0 means the exception is not a Failure, the same number FormatFailure gives such exceptions.
int FailureNumber(const std::exception& e)
{
    const auto* f = dynamic_cast<const Failure*>(&e);
    return f ? f->number() : 0;
}

// Gives the bare message for any exception, without the number or SQLite code that FormatFailure
// adds.
QString FailureDescription(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace qor
