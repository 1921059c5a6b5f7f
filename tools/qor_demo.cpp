// Prepares a demonstration installation:
//   qor_demo <application folder> [--somente-arquivos]
// Sets the reception, import, backup and export folders of the configuration row (those not set
// or missing) to folders of the installation, stores a default export layout and the industries
// of the sample when missing, writes the heading texts of the per-card statements into the setup
// file when it has none, then writes this month's TQ statement (its four files) and imports it;
// lays out this year's cycle workbook and imports it as the start-up does, imports one LW
// statement and leaves two LW files in the reception folder. What was done before is not done
// again. With --somente-arquivos only the TQ files are written, for a first import by hand.
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/SetupFolders.h"
#include "import/Cp1252.h"
#include "import/ImportRegister.h"
#include "import/ImportRun.h"
#include "import/LwImport.h"
#include "platform/clock/Clock.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/process/Hardening.h"
#include "platform/settings/Settings.h"
#include "reception/Cycles.h"
#include "tools/LwLine.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <xlsxwriter.h>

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
    *error = QStringLiteral("Não foi possível gravar %1: %2").arg(path, FileErrorText(f));
    return false;
}

// The four files of a one-company statement of the month of `reference`, due on `due`. Each
// card's balance to pay is its previous balance, paid this month, plus its purchases; the
// company's account adds them up.
bool writeStatement(const QString& dir, const QDate& reference, const QDate& due, QString* error)
{
    const QString header = yymmdd(reference);
    const auto amount = [](qint64 cents) { return QString::number(cents).rightJustified(13, '0'); };
    // The rate in thousandths; the converted balance the issuer informs beside it.
    const qint64 rate = 5432;
    const auto account = [&](const QString& card, qint64 previous, qint64 dueReais, qint64 dueDollars) {
        return kCompany + card + fit(QStringLiteral("DEMONSTRAÇÃO COMERCIAL"), 24) + "01" + "0" + "00" + "00" +
               yymmdd(due) + QString::number(rate).rightJustified(8, '0') + "+" + amount(dueDollars * rate / 1000) +
               "+" + amount(previous) + "+" + amount(dueReais) + "+" + amount(0) + "+" + amount(dueDollars) + amount(0);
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
        const QDate cancelled = reference.addDays(-12);
        const QString cancellation = h.cancelled ? yymmdd(cancelled) : QStringLiteral("000000");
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
            // A cancelled card buys nothing after its cancellation.
            const QDate day = reference.addDays(-28 + (n * 7) % (h.cancelled ? 16 : 27));
            Q_ASSERT(!h.cancelled || day <= cancelled);
            spends << spend(card, false, day, cents, s.industry, QString::fromUtf8(s.description));
            reais += cents;
        }
        if (k % 2 == 0) { // a purchase abroad, in dollars: a whole number of cents in reais at the rate
            const qint64 cents = 5000 + 1250 * k;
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

// ---- LW statements ----

using lwtext::line;

std::string digits(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, '0').toStdString();
}

std::string latin(const QString& text)
{
    return import::cp1252::encode(text).toStdString();
}

struct LwHolder {
    const char* name;
    const char* registration;
    bool cancelled = false;
};

struct LwCompany {
    const char* number; // 9 digits
    const char* name;
    char cycle; // the billing cycle of its cards: the due date of its statement
    LwHolder holders[4];
};
// Holders of their own in each company; the third company's cards close in another cycle, so
// its file is due on another day and makes a statement of its own.
const LwCompany kLwCompanies[] = {
    {"321000101",
     "DEMONSTRAÇÃO LW INDÚSTRIA",
     '5',
     {{"JOSÉ DA SILVA", "0000020101"},
      {"JOÃO PEREIRA", "0000020102"},
      {"ÁLVARO MENDES", "0000020103"},
      {"ALBERTO NUNES", "0000020104"}}},
    {"321000102",
     "DEMONSTRAÇÃO LW SERVIÇOS",
     '5',
     {{"ZÉLIA MARTINS", "0000020201"},
      {"ÉRICA CAMPOS", "0000020202"},
      {"FERNANDA GONÇALVES", "0000020203", true},
      {"CAIO RIBEIRO", "0000020204"}}},
    {"321000103",
     "DEMONSTRAÇÃO LW COMÉRCIO",
     '3',
     {{"MARIA CONCEIÇÃO SOUZA", "0000020301"},
      {"ÂNGELA BARROS", "0000020302"},
      {"OTÁVIO LIMA", "0000020303"},
      {"ÍRIS DUARTE", "0000020304"}}},
};

// An LW account: "37661", an account of four digits (each holder's own), the billing cycle as
// the tenth character, then a serial.
std::string lwAccount(int account, char cycle, int serial)
{
    return "37661" + digits(account, 4) + cycle + "0" + digits(serial, 5);
}

// One LW4410 statement file of company `k` dated `day`: per card its transactions (layout 1) and
// its summary (layout 2) with the balance the transactions give and some overdue amounts; per
// cost centre its control account (layout 3) adding up its cards.
QByteArray lwStatement(int k, const QDate& day)
{
    const LwCompany& company = kLwCompanies[k];
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    std::vector<std::string> lines = {line('0', {{3, company.number}, {43, date.toStdString()}, {86, "L"}}, 100)};
    std::vector<std::string> summaries;
    struct CentreSums {
        qint64 debits = 0, credits = 0, late30 = 0, late60 = 0;
        int debitCount = 0, creditCount = 0, inForce = 0;
    } centres[2];
    int n = 0;
    for (int h = 0; h < 4; ++h) {
        const LwHolder& holder = company.holders[h];
        const std::string card = lwAccount(1000 + 10 * (k + 1) + h, company.cycle, 100 * (k + 1) + h);
        CentreSums& sums = centres[h % 2];
        // Each company's two cost centres of its own; the control accounts bear their codes.
        const std::string centre = "CC" + digits(2 * k + h % 2 + 1, 2);
        const std::string centreText = h % 2 ? "COMERCIAL" : "ADMINISTRATIVO";
        qint64 debits = 0, credits = 0;
        for (int i = 0; i < 5; ++i, ++n) {
            const Spend& s = kSpends[(h * 5 + i * 7 + k) % std::size(kSpends)];
            const bool payment = i == 4 && h % 2 == 0;
            const qint64 cents = payment ? 15000 * (h + 1) : s.cents + n * 11;
            (payment ? credits : debits) += cents;
            ++(payment ? sums.creditCount : sums.debitCount);
            lines.push_back(line('1',
                                 {{2, centre},
                                  {21, latin(QString::fromUtf8(company.name))},
                                  {56, centre},
                                  {75, centreText},
                                  {114, card},
                                  {133, latin(QString::fromUtf8(holder.name))},
                                  {159, holder.registration},
                                  {215, "000000000" + std::string(company.number)},
                                  {245, payment ? "-" : "+"},
                                  {246, digits(cents, 15)},
                                  {276, "986"},
                                  {375, "TX" + digits(100 * (k + 1) + n + 1, 4)},
                                  {390, day.addDays(-25 + i * 5).toString(QStringLiteral("yyyyMMdd")).toStdString()},
                                  {431, digits(payment ? 0 : s.industry, 2)},
                                  {446, payment ? "PAGAMENTO RECEBIDO - OBRIGADO" : s.description},
                                  {840, payment ? "" : s.description}},
                                 1098));
        }
        const qint64 previous = 20000 * (h + 1);
        const qint64 balance = previous + debits - credits;
        // Three holders owe part of earlier statements.
        const qint64 late30 = 12345 * h, late60 = h == 3 ? 6789 : 0;
        sums.debits += debits;
        sums.credits += credits;
        sums.late30 += late30;
        sums.late60 += late60;
        sums.inForce += holder.cancelled ? 0 : 1;
        summaries.push_back(line('2',
                                 {{2, centre},
                                  {21, card},
                                  {40, "+"},
                                  {41, digits(debits, 15)},
                                  {90, "+"},
                                  {91, digits(balance, 15)},
                                  {106, "+"},
                                  {107, digits(previous, 15)},
                                  {126, latin(QString::fromUtf8(holder.name))},
                                  {151, holder.registration},
                                  {171, "+"},
                                  {172, digits(debits + previous, 15)},
                                  {195, "-"},
                                  {196, digits(credits, 15)},
                                  {219, "+"},
                                  {220, digits(late30, 15)},
                                  {236, "+"},
                                  {237, digits(late60, 15)},
                                  {253, "+"},
                                  {254, digits(0, 15)},
                                  {270, "+"},
                                  {271, digits(0, 15)},
                                  {287, holder.cancelled ? "C2" : "A2"},
                                  {289, "00"},
                                  {714, "986"},
                                  // Reais per dollar in hundredths: 5,43.
                                  {717, digits(543, 13)},
                                  {730, digits(0, 15)}},
                                 1932));
    }
    lines.insert(lines.end(), summaries.begin(), summaries.end());
    // The control account of each cost centre (layout 3) and the file's requesting account
    // (layout 4): the account-summary group of the month.
    for (int c = 0; c < 2; ++c) {
        const CentreSums& sums = centres[c];
        lines.push_back(line('3',
                             {{2, "CC" + digits(2 * k + c + 1, 2)},
                              {21, lwAccount(9000 + 10 * (k + 1) + c, company.cycle, 100 * (k + 1) + 90 + c)},
                              {40, "+"},
                              {41, digits(sums.debits, 15)},
                              {56, digits(sums.debitCount, 7)},
                              {63, "-"},
                              {64, digits(sums.credits, 15)},
                              {79, digits(sums.creditCount, 7)},
                              {90, "2"},
                              {91, "2"},
                              {92, c ? "CONTROLE COMERCIAL" : "CONTROLE ADMINISTRATIVO"},
                              {127, "+"},
                              {128, digits(sums.debits, 15)},
                              {143, "2"},
                              {151, "-"},
                              {152, digits(sums.credits, 15)},
                              {167, "2"},
                              {175, "+"},
                              {176, digits(sums.late30, 15)},
                              {191, "2"},
                              {192, "+"},
                              {193, digits(sums.late60, 15)},
                              {208, "2"},
                              {209, "+"},
                              {210, digits(0, 15)},
                              {225, "2"},
                              {226, "+"},
                              {227, digits(0, 15)},
                              {242, "2"},
                              {243, digits(sums.inForce, 5)},
                              {343, "986"}},
                             400));
    }
    const qint64 debits = centres[0].debits + centres[1].debits, credits = centres[0].credits + centres[1].credits;
    const int debitCount = centres[0].debitCount + centres[1].debitCount;
    const int creditCount = centres[0].creditCount + centres[1].creditCount;
    lines.push_back(line('4',
                         {{40, "+"},
                          {41, digits(debits, 15)},
                          {56, digits(debitCount, 7)},
                          {63, "-"},
                          {64, digits(credits, 15)},
                          {79, digits(creditCount, 7)},
                          {86, "2"},
                          {87, "2"},
                          {90, date.toStdString()},
                          {98, "-"},
                          {99, digits(credits, 15)},
                          {114, digits(creditCount, 7)},
                          {121, "2"},
                          {122, "RCA" + std::string(company.number)},
                          {141, latin(QString::fromUtf8(company.name))},
                          {176, "+"},
                          {177, digits(debits, 15)},
                          {192, "2"},
                          {200, "-"},
                          {201, digits(credits, 15)},
                          {216, "2"},
                          {224, "+"},
                          {225, digits(centres[0].late30 + centres[1].late30, 15)},
                          {240, "2"},
                          {241, "+"},
                          {242, digits(centres[0].late60 + centres[1].late60, 15)},
                          {257, "2"},
                          {258, "+"},
                          {259, digits(0, 15)},
                          {274, "2"},
                          {275, "+"},
                          {276, digits(0, 15)},
                          {291, "2"},
                          {292, digits(centres[0].inForce + centres[1].inForce, 5)},
                          {408, "986"}},
                         420));
    QByteArray out;
    for (const std::string& l : lines)
        out += QByteArray::fromStdString(l) + "\r\n";
    return out;
}

// The billing-cycle workbook of `year` as the issuer sends it: a first worksheet, then the
// calendar (year in A1, "RCP" in B2, ten cycles a month from row 5). Cycle n closes on day
// 2n (cycle 5 on the 20th) and is due 20 days later.
QString writeCycleWorkbook(const QString& path, int year)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return QStringLiteral("Não foi possível gravar %1.").arg(path);
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    worksheet_write_string(workbook_add_worksheet(wb, "Leia-me"), 0, 0, "Calendário de ciclos", nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Ciclos");
    const auto date = [&](int row, int col, const QDate& d) {
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), &dt, dateFormat);
    };
    worksheet_write_number(ws, 0, 0, year, nullptr);
    worksheet_write_string(ws, 1, 1, "Calendário RCP", nullptr);
    for (int month = 1; month <= 12; ++month)
        for (int cycle = 1; cycle <= 10; ++cycle) {
            const int row = 5 + (month - 1) * 10 + (cycle - 1);
            const QDate cutOff(year, month, 2 * cycle);
            const QDate due = cutOff.addDays(20);
            worksheet_write_number(ws, lxw_row_t(row - 1), 1, cycle, nullptr);
            date(row, 3, due);
            date(row, 5, due);
            date(row, 7, cutOff);
            date(row, 9, cutOff.addDays(1));
            worksheet_write_string(ws, lxw_row_t(row - 1), 10, "SP", nullptr);
            worksheet_write_string(ws, lxw_row_t(row - 1), 11, "J1", nullptr);
        }
    if (workbook_close(wb) != LXW_NO_ERROR)
        return QStringLiteral("Não foi possível gravar %1.").arg(path);
    return {};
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
        *error = QStringLiteral("Não foi possível gravar %1: %2").arg(setup, FileErrorText(f));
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
        *error = QStringLiteral("Não foi possível gravar %1: %2").arg(setup, FileErrorText(f));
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
    } industries[] = {
        {1, "COMPANHIAS AÉREAS", true},       {3, "LOCADORAS DE VEÍCULOS", true},     {4, "HOTÉIS", true},
        {5, "RESTAURANTES", false},           {7, "POSTOS E ESTACIONAMENTOS", false}, {8, "TRANSPORTE", false},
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

// The TQ sample of this month in the reception folder, imported unless `filesOnly`.
int tqSample(const QString& received, bool filesOnly)
{
    const QDate today = Clock::today();
    const QDate reference(today.year(), today.month(), 1);
    const QDate due = reference.addMonths(1).addDays(9);
    if (db::Database index = core::openIndex();
        !import::registry::lookup(index, kCompany, yymmdd(due), QString()).isEmpty()) {
        std::printf("O extrato de exemplo deste mês já foi importado.\n");
        return 0;
    }
    if (!paths::listFiles(received, {QStringLiteral("*TQ*.txt")}).isEmpty()) {
        std::printf("A pasta de recebimento já tem arquivos TQ: o extrato de exemplo não foi gravado.\n");
        return 0;
    }
    QString error;
    if (!writeStatement(received, reference, due, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (filesOnly) {
        std::printf("Extrato de exemplo (EM, CU, ME e GA) gravado em %s.\n", qPrintable(received));
        return 0;
    }
    const import::ImportRunResult r = import::ImportaArquivos(import::SelecionaArquivosRecebidos(received).files);
    if (!r.descricao.isEmpty()) {
        std::fprintf(stderr, "O extrato de exemplo não foi importado: %s\n", qPrintable(r.descricao));
        return 1;
    }
    std::printf("Extrato de exemplo importado: abra-o em Arquivo > Abrir (duplo clique na linha).\n");
    return 0;
}

// The cycle workbook of this year in CICLOS, taken at once by the start-up import so that the LW
// sample can be imported; one LW statement imported and two more waiting in the reception folder.
int lwSample(const QString& received)
{
    const QDate today = Clock::today();
    const int year = today.year();
    const bool hasCycles =
        core::openIndex().scalar("SELECT count(*) FROM Cycles WHERE cycle_year = ?", {QString::number(year)}).toInt() >
        0;
    const QString cycles = core::ciclosFolder();
    if (!hasCycles &&
        paths::listFiles(cycles, {QStringLiteral("Ciclos*.xls"), QStringLiteral("Ciclos*.xlsx")}).isEmpty()) {
        const QString book = cycles + QStringLiteral("/Ciclos%1.xlsx").arg(year);
        if (const QString error = writeCycleWorkbook(book, year); !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("Tabela de ciclos de %d gravada em %s.\n", year, qPrintable(book));
    }
    if (!hasCycles)
        reception::ImportaTabelaCiclos(true);

    // Each file once: not while one is waiting or was archived after its import.
    const QStringList waiting = paths::listFiles(received, {QStringLiteral("LW_DEMO_*.txt")});
    const QStringList archived = paths::listFiles(core::importadosFolder(), {QStringLiteral("LW_DEMO_*")});
    if (!waiting.isEmpty() || !archived.isEmpty()) {
        std::printf("Os extratos LW de exemplo já foram gravados.\n");
        return 0;
    }
    const QDate day(year, today.month(), 1);
    const auto write = [&](int k) {
        QFile f(received + QStringLiteral("/LW_DEMO_%1.txt").arg(k + 1));
        const QByteArray bytes = lwStatement(k, day);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "Não foi possível gravar %s: %s\n", qPrintable(f.fileName()),
                         qPrintable(FileErrorText(f)));
            return false;
        }
        return true;
    };
    if (!write(0))
        return 1;
    const import::LwBatchResult r = import::ImportaArquivosLW();
    if (!r.descricao.isEmpty()) {
        std::fprintf(stderr, "O extrato LW de exemplo não foi importado: %s\n", qPrintable(r.descricao));
        return 1;
    }
    std::printf("Extrato LW de exemplo importado.\n");
    if (!write(1) || !write(2))
        return 1;
    // The second joins the imported statement (the same due date); the third is due on another day.
    std::printf("Dois extratos LW aguardam em %s: use \"Importar LW4410\".\n", qPrintable(received));
    return 0;
}

int run(const QString& appDir, bool filesOnly)
{
    platform::setInstallation(QDir(appDir).absolutePath());
    settings::resetInstallationSecrets();
    if (!core::PreparaPastas())
        return 1;
    if (QString error; !writeStatementHeadings(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString received = core::recebimentoFolder();
    const QString imported = core::importadosFolder();
    const QString backup = core::bkpFolder();
    const QString exported = core::exportadosFolder();

    db::Database index = core::openIndex();
    core::ConfigValues current;
    const bool hasRow = core::ReadConfigValues(index, &current);
    core::ConfigValues wanted;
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
    const QString exportFolder = folder(hasRow ? current.row.text("cfg_exp_storage_directory") : QString(), exported);
    index.exec("UPDATE cfg_config SET cfg_exp_storage_directory = ? WHERE cfg_project_nickname = ?",
               {exportFolder, core::kProjectNickname});
    std::printf("Pasta de exportação: %s\n", qPrintable(exportFolder));
    storeDefaultLayout(index);
    storeIndustries(index);
    core::config().written(index);

    index.close();
    // Only the TQ files: LW files beside them would join the TQ wizard's selection.
    if (const int rc = tqSample(wanted.receivedDirectory, filesOnly); rc != 0 || filesOnly)
        return rc;
    return lwSample(wanted.receivedDirectory);
}

} // namespace

int main(int argc, char** argv)
{
    qor::platform::hardenProcess();
    // Messages go to standard error; nothing waits for a user.
    qputenv("QOR_UI_NONINTERACTIVE", "1");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool filesOnly = args.size() == 3 && args[2] == QLatin1String("--somente-arquivos");
    if (args.size() != 2 && !filesOnly) {
        std::fprintf(stderr, "uso: qor_demo <pasta da aplicação> [--somente-arquivos]\n");
        return 2;
    }
    // The routines' fixed pauses are for a user watching; nobody watches here.
    qputenv("QOR_PAUSE_SCALE", "0");
    try {
        return run(args[1], filesOnly);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Falha ao preparar os dados de demonstração: %s\n", e.what());
        return 1;
    }
}
