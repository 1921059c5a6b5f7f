// Prepares a demonstration installation for a first import:
//   qor_demo <application folder>
// Sets the reception, import, backup and export folders of the configuration row (those not set
// or missing) to folders of the installation, stores a default export layout when there is none,
// writes the heading texts of the per-card statements into the setup file when it has none and,
// unless the reception folder already holds text files or the sample was imported, writes a
// sample TQ statement (its four files) there.
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/SetupFolders.h"
#include "import/Cp1252.h"
#include "import/ImportRegister.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace qor;

const QString kCompany = QStringLiteral("000321");
const QString kMainCard = QStringLiteral("376600003210001");

QString fit(const QString& text, int width)
{
    return text.leftJustified(width, ' ', true);
}

QString yymmdd(const QDate& d)
{
    return d.toString(QStringLiteral("yyMMdd"));
}

// Each holder has an account of their own (digits 6 to 11 of the card); MARIA's card was renewed
// this month (the old one ends with its renewal) and FERNANDA's cancelled.
struct Holder {
    int account;
    const char* name;
    const char* centre;
    const char* registration;
    bool renewed = false;
    bool cancelled = false;
};

const Holder kHolders[] = {
    {11, "JOSÉ DA SILVA", "0000001010", "0000012345"},
    {12, "MARIA CONCEIÇÃO SOUZA", "0000001010", "0000012346", true},
    {13, "JOÃO PEREIRA", "0000002020", "0000012347"},
    {14, "ANA PAULA D'ÁVILA", "0000002020", "0000012348"},
    {15, "CARLOS EDUARDO LIMA", "0000003030", "0000012349"},
    {16, "FERNANDA GONÇALVES", "0000003030", "0000012350", false, true},
};

// The card of a holder's account; `sequence` 2 is the renewal of card 1.
QString cardOf(const Holder& h, int sequence)
{
    return QStringLiteral("37660") + QString::number(h.account).rightJustified(2, '0') + QStringLiteral("3210") +
           QString::number(sequence) + QStringLiteral("001");
}

struct Centre {
    const char* code;
    const char* description;
};
const Centre kCentres[] = {{"0000001010", "DIRETORIA"}, {"0000002020", "VENDAS"}, {"0000003030", "ENGENHARIA"}};

struct Spend {
    const char* description;
    int industry;
    int cents;
};
const Spend kSpends[] = {
    {"POSTO CENTRAL SAO PAULO", 7, 18990},
    {"RESTAURANTE BOA MESA", 5, 42350},
    {"HOTEL PLAZA CENTRO", 4, 98700},
    {"CIA AEREA GRU", 1, 145620},
    {"TRANSPORTE POR APLICATIVO", 8, 3870},
    {"LIVRARIA DO CENTRO", 12, 12990},
    {"ESTACIONAMENTO PAULISTA", 7, 2500},
    {"PADARIA BELLA PAULISTA", 5, 4780},
    {"LOCADORA DE VEICULOS", 3, 56300},
    {"PAPELARIA CENTRAL", 12, 8955},
    {"CIA AEREA VCP", 1, 87640},
    {"CHURRASCARIA GAUCHA", 5, 31200},
};

bool writeFile(const QString& path, const QString& header, const QStringList& lines, QString* error)
{
    QByteArray bytes = header.toLatin1() + "\r\n";
    for (const QString& l : lines)
        bytes += import::cp1252::encode(l) + "\r\n";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        return true;
    *error = QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString());
    return false;
}

// The four files of a one-company statement of the month of `reference`, due on `due`. Each
// card's balance to pay is its previous balance, paid this month, plus its purchases; the
// company's account adds them up.
bool writeStatement(const QString& dir, const QDate& reference, const QDate& due, QString* error)
{
    const QString header = yymmdd(reference);
    const auto amount = [](qint64 cents) { return QString::number(cents).rightJustified(13, '0'); };
    const auto account = [&](const QString& card, qint64 previous, qint64 dueReais, qint64 dueDollars) {
        return kCompany + card + fit(QStringLiteral("DEMONSTRAÇÃO COMERCIAL"), 24) + "01" + "0" + "00" + "00" +
               yymmdd(due) + "00005432" + "+" + amount(0) + "+" + amount(previous) + "+" + amount(dueReais) + "+" +
               amount(0) + "+" + amount(dueDollars) + amount(0);
    };
    const auto spend = [&](const QString& card, bool dollars, const QDate& day, qint64 cents, int industry,
                           const QString& description) {
        return card + (dollars ? "1" : "0") + yymmdd(day) + (cents < 0 ? "-" : "+") + amount(std::abs(cents)) +
               QString::number(industry).rightJustified(2, '0') + fit(description, 120);
    };
    QStringList cards, members, spends;
    qint64 totalPrevious = 0, totalReais = 0, totalDollars = 0;
    int n = 0, k = 0;
    for (const Holder& h : kHolders) {
        const QString card = cardOf(h, h.renewed ? 2 : 1);
        const QString name = QString::fromUtf8(h.name);
        const QString renewal = h.renewed ? yymmdd(reference.addDays(-20)) : QStringLiteral("000000");
        const QString cancellation = h.cancelled ? yymmdd(reference.addDays(-12)) : QStringLiteral("000000");
        if (h.renewed) {
            const QString old = cardOf(h, 1);
            members << kCompany + kMainCard + h.centre + old + fit(name, 24) + h.registration + "000000" + "000000";
            cards << account(old, 0, 0, 0);
        }
        members << kCompany + kMainCard + h.centre + card + fit(name, 24) + h.registration + renewal + cancellation;
        const qint64 previous = 12500 * (k + 1);
        qint64 reais = previous, dollars = 0;
        spends << spend(card, false, reference.addDays(-25), -previous, 0,
                        QStringLiteral("PAGAMENTO RECEBIDO - OBRIGADO"));
        reais -= previous;
        for (int i = 0; i < 6; ++i, ++n) {
            const Spend& s = kSpends[(k * 5 + i * 7) % std::size(kSpends)];
            const bool refund = n % 17 == 16;
            const qint64 cents = (s.cents + n * 13) * (refund ? -1 : 1);
            spends << spend(card, false, reference.addDays(-28 + (n * 7) % 27), cents, s.industry,
                            QString::fromUtf8(s.description));
            reais += cents;
        }
        if (k % 2 == 0) { // a purchase abroad, in dollars
            const qint64 cents = 4990 + 1250 * k;
            spends << spend(card, true, reference.addDays(-15 + k), cents, 4,
                            QStringLiteral("HOTEL DOWNTOWN NEW YORK"));
            dollars += cents;
        }
        cards << account(card, previous, reais, dollars);
        totalPrevious += previous;
        totalReais += reais;
        totalDollars += dollars;
        ++k;
    }
    QStringList companies = {account(kMainCard, totalPrevious, totalReais, totalDollars)};
    companies << cards;
    const QString rates = fit(QStringLiteral("TAXAS"), 16) + "01290" + "01350" + "02100" + "02150" + "01000" + "00100";
    QStringList centres;
    for (const Centre& c : kCentres)
        centres << kCompany + kMainCard + c.code + fit(QString::fromUtf8(c.description), 20);
    return writeFile(dir + "/EM___TQ.TXT", header, companies << rates, error) &&
           writeFile(dir + "/CU___TQ.TXT", header, centres, error) &&
           writeFile(dir + "/ME___TQ.TXT", header, members, error) &&
           writeFile(dir + "/GA___TQ.TXT", header, spends, error);
}

// The four heading lines of the per-card text statements (setup file, section "EXTRATO"), when
// the installation has none yet.
bool writeStatementHeadings(QString* error)
{
    const QString setup = paths::app(core::kSetupFileName);
    if (!settings::ReadIniValue(setup, QStringLiteral("EXTRATO"), QStringLiteral("Linha1")).isEmpty())
        return true;
    QFile f(setup);
    if (!f.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("Não foi possível gravar %1: %2").arg(setup, f.errorString());
        return false;
    }
    QByteArray text = f.readAll();
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += QStringLiteral("[EXTRATO]\n"
                           "Linha1=DAVONIA CARTÕES CORPORATIVOS S.A.\n"
                           "Linha2=AV. DAS NAÇÕES UNIDAS, 12.901 - 10º ANDAR\n"
                           "Linha3=BROOKLIN NOVO - SÃO PAULO - SP\n"
                           "Linha4=CEP 04578-910 - TEL. (11) 3003-0000\n")
                .toUtf8();
    if (!f.seek(0) || f.write(text) != text.size() || !f.resize(text.size())) {
        *error = QStringLiteral("Não foi possível gravar %1: %2").arg(setup, f.errorString());
        return false;
    }
    return true;
}

// A default export layout: a header with the company and the moment of the export, one record
// per transaction, a trailer with the count and the total.
void storeDefaultLayout(db::Database& index)
{
    if (index.scalar("SELECT count(*) FROM exp_export WHERE exp_fl_default <> 0").toLongLong() > 0)
        return;
    struct Row {
        const char* type;
        const char* table;
        const char* field;
        const char* size;
        const char* kind;
        const char* description;
        const char* alias;
        const char* ht;
    };
    const Row rows[] = {
        {"header", "FixedValue", "0", "1", "texto", "Tipo de registro", "0", ""},
        {"header", "EMP_Empresa", "EMP_NumComp", "4", "número", "Número da Companhia", "Número da Companhia", "HT"},
        {"header", "EMP_Empresa", "EMP_NomeComp", "30", "texto", "Nome da Companhia", "Nome da Companhia", "HT"},
        {"header", "CalcRunTime", "Date", "8", "data", "Data Atual", "Data Atual Formato DDMMAAAA", "HT"},
        {"header", "CalcRunTime", "Time", "6", "número", "Hora Atual", "Hora Atual Formato HHMMSS", "HT"},
        {"transaction", "FixedValue", "1", "1", "texto", "Tipo de registro", "1", ""},
        {"transaction", "CalcRunTime", "AutoNumber", "6", "número", "AutoNumber", "AutoNumber", ""},
        {"transaction", "CMR_CardMember", "CMR_NumCartaoGasto", "15", "número", "Número da Conta", "Número da Conta",
         ""},
        {"transaction", "CMR_CardMember", "CMR_NomePortador", "20", "texto", "Nome do Portador", "Nome do Portador",
         ""},
        {"transaction", "TRA_Transacao", "TRA_DtTransa", "8", "data", "Data da Transação Formato DDMMAAAA",
         "Data da Transação", ""},
        {"transaction", "TRA_Transacao", "TRA_CodMoeda", "1", "número", "Tipo da Moeda (0-Real 1-Dolar)",
         "Tipo da Moeda", ""},
        {"transaction", "TRA_Transacao", "TRA_SinalTransa", "1", "texto", "Sinal da Transação (Débito/Crédito)",
         "Sinal da Transação", ""},
        {"transaction", "TRA_Transacao", "TRA_ValTransa", "17", "moeda", "Valor da Transação", "Valor da Transação",
         ""},
        {"transaction", "TRA_Transacao", "TRA_NomeEstab", "45", "texto", "Nome do Estabelecimeto",
         "Nome do Estabelecimeto", ""},
        {"trailer", "FixedValue", "9", "1", "texto", "Tipo de registro", "9", ""},
        {"trailer", "CalcRunTime", "Sequenciaregistro", "6", "número", "Sequência do Registro", "Sequência do Registro",
         "HT"},
        {"trailer", "CalcRunTime", "TotReg", "10", "número", "Total de registros no arquivo", "Total de Registros",
         "HT"},
        {"trailer", "CalcRunTime", "TotalTransEXP", "15", "número", "Somatória das Trans. do arquivo",
         "Somatória das Trans. do arquivo", "HT"},
    };
    db::Transaction tx(index);
    QString section;
    int order = 0;
    for (const Row& r : rows) {
        const QString type = QString::fromUtf8(r.type);
        order = type == section ? order + 1 : 1;
        section = type;
        index.exec("INSERT INTO exp_export (exp_template, exp_fl_default, exp_type, exp_order, exp_table, exp_field,"
                   " exp_field_size, exp_field_type, exp_field_description, exp_field_alias, exp_ht, exp_directory,"
                   " exp_file_name, exp_file_type, exp_date_format, exp_currency_format)"
                   " VALUES ('Demonstração', 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 'VemlaCorporate.txt', 'Texto',"
                   " 'DDMMAAAA', '9990.00')",
                   {type, order, QString::fromUtf8(r.table), QString::fromUtf8(r.field), QString::fromUtf8(r.size),
                    QString::fromUtf8(r.kind), QString::fromUtf8(r.description), QString::fromUtf8(r.alias),
                    QString::fromUtf8(r.ht)});
    }
    tx.commit();
    std::printf("Layout de exportação padrão \"Demonstração\" gravado.\n");
}

// The industries of the sample's transactions, when the table has none of them.
void storeIndustries(db::Database& index)
{
    const struct {
        int code;
        const char* description;
        bool limit;
    } industries[] = {{1, "COMPANHIAS AÉREAS", true},   {3, "LOCADORAS DE VEÍCULOS", true},
                      {4, "HOTÉIS", true},              {5, "RESTAURANTES", false},
                      {7, "POSTOS E ESTACIONAMENTOS", false}, {8, "TRANSPORTE", false},
                      {12, "LIVRARIAS E PAPELARIAS", false}};
    for (const auto& i : industries)
        index.exec("INSERT OR IGNORE INTO TOV_Industria (Codigo, Descricao, ControleLimite) VALUES (?, ?, ?)",
                   {i.code, QString::fromUtf8(i.description), i.limit ? 1 : 0});
}

// A configured folder that still exists stays; any other becomes `fallback`.
QString folder(const QString& configured, const QString& fallback)
{
    return !configured.trimmed().isEmpty() && QFileInfo(configured).isDir() ? configured : fallback;
}

int run(const QString& appDir)
{
    platform::setInstallation(QDir(appDir).absolutePath());
    settings::resetInstallationSecrets();
    if (!core::PreparaPastas())
        return 1;
    if (QString error; !writeStatementHeadings(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString received = paths::app("\\Recebimento");
    const QString imported = paths::app("\\IMPORTADOS");
    const QString backup = paths::app("\\BKP");
    const QString exported = paths::app("\\EXPORTADOS");

    db::Database index = core::openIndex();
    core::ConfigFolders current;
    const bool hasRow = core::ReadConfigFolders(index, &current);
    core::ConfigFolders wanted;
    wanted.receivedDirectory = folder(current.receivedDirectory, received);
    wanted.importDirectory = folder(current.importDirectory, imported);
    wanted.bkpDirectory = folder(current.bkpDirectory, backup);
    if (!hasRow)
        index.exec("INSERT INTO cfg_config (cfg_project_nickname) VALUES (?)", {core::kProjectNickname});
    index.exec("UPDATE cfg_config SET cfg_corporate_received_directory = ?, cfg_corporate_import_directory = ?,"
               " cfg_bkp_storage_directory = ? WHERE cfg_project_nickname = ?",
               {wanted.receivedDirectory, wanted.importDirectory, wanted.bkpDirectory, core::kProjectNickname});
    // The reception starts only with an internet type that is not Null; the client program lies
    // in the application folder.
    index.exec("UPDATE cfg_config SET cfg_stu_internet_type = '' WHERE cfg_project_nickname = ?"
               " AND cfg_stu_internet_type IS NULL",
               {core::kProjectNickname});
    index.exec("UPDATE cfg_config SET cfg_zirq_received_directory = ? WHERE cfg_project_nickname = ?"
               " AND IFNULL(cfg_zirq_received_directory, '') = ''",
               {QDir(appDir).absolutePath(), core::kProjectNickname});
    std::printf("Pastas de recebimento, importação e backup: %s, %s, %s\n", qPrintable(wanted.receivedDirectory),
                qPrintable(wanted.importDirectory), qPrintable(wanted.bkpDirectory));
    const QString exportFolder =
        folder(index
                   .scalar("SELECT cfg_exp_storage_directory FROM cfg_config WHERE cfg_project_nickname = ?",
                           {core::kProjectNickname})
                   .toString(),
               exported);
    index.exec("UPDATE cfg_config SET cfg_exp_storage_directory = ? WHERE cfg_project_nickname = ?",
               {exportFolder, core::kProjectNickname});
    std::printf("Pasta de exportação: %s\n", qPrintable(exportFolder));
    storeDefaultLayout(index);
    storeIndustries(index);

    const QDate today = Clock::today();
    const QDate reference(today.year(), today.month(), 1);
    const QDate due = reference.addMonths(1).addDays(9);
    if (!paths::listFiles(wanted.receivedDirectory, {QStringLiteral("*.txt")}).isEmpty()) {
        std::printf("A pasta de recebimento já tem arquivos: o extrato de exemplo não foi gravado.\n");
        return 0;
    }
    if (!import::registry::lookup(index, kCompany, yymmdd(due), QString()).isEmpty()) {
        std::printf("O extrato de exemplo deste mês já foi importado.\n");
        return 0;
    }
    index.close();
    QString error;
    if (!writeStatement(wanted.receivedDirectory, reference, due, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Extrato de exemplo (EM, CU, ME e GA) gravado em %s: use Arquivo > Importar.\n",
                qPrintable(wanted.receivedDirectory));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Messages go to standard error; nothing waits for a user.
    qputenv("QOR_UI_NONINTERACTIVE", "1");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "uso: qor_demo <pasta da aplicação>\n");
        return 2;
    }
    try {
        return run(args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar os dados de demonstração: %s\n", e.what());
        return 1;
    }
}
