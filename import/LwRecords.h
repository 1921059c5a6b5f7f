#pragma once
// Records of the LW4410 file. Fields keep the raw Windows-1252 bytes of their columns, padded
// with blanks to their width; `line` is the record's line in the file (from 1).
#include "import/StatementRecords.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <string_view>
#include <vector>

namespace qor::import {

// Layout 1, transaction detail. Not kept for a whole file: the writer reads the lines again.
struct LwLayout1Record {
    int line = 0;
    Fixed<19> BasicControlAccountNumber;
    Fixed<35> NomeComp;
    Fixed<19> CentroDeCusto;
    Fixed<35> DescricaoCCO;
    Fixed<19> NumCartao;
    Fixed<26> NomePortador;
    Fixed<10> RegFunc;
    Fixed<19> NumComp;
    Fixed<1> SinalTransa;
    Fixed<15> ValTransa;
    Fixed<3> CodMoeda;
    Fixed<15> Transaction_Number;
    Fixed<8> DtTransa;
    Fixed<2> IndGasto;
    Fixed<42> Descricao1;
    Fixed<42> Descricao2;
    Fixed<42> Descricao3;
    Fixed<42> Descricao4;
    Fixed<40> NomeEstab;

    void cut(std::string_view l);
    // The billing-cycle number of the card: the 10th character of NumCartao.
    char cycle() const { return NumCartao.b[9]; }
};

// Layout 2, card-member summary.
struct LwLayout2Record {
    int line = 0;
    Fixed<19> BasicControlAccountNumber;
    Fixed<19> CardMemberAccountNumber;
    Fixed<1> SignIndicator1;
    Fixed<15> CardMemberDebits;
    Fixed<1> SignIndicator3;
    Fixed<15> CardmemberBalance;
    Fixed<1> SignIndicator12;
    Fixed<25> CardmemberEmbossedName;
    Fixed<10> EmployeeID;
    Fixed<1> SignIndicator5;
    Fixed<15> AccumulatedCardmemberDebits;
    Fixed<1> SignIndicator6;
    Fixed<15> AccumulatedCardmemberCredits;
    Fixed<1> SignIndicator7;
    Fixed<15> CardmemberBalanceof30days;
    Fixed<1> SignIndicator8;
    Fixed<15> CardmemberBalanceof60days;
    Fixed<1> SignIndicator9;
    Fixed<15> CardmemberBalanceof90days;
    Fixed<1> SignIndicator10;
    Fixed<15> CardmemberBalanceof120days;
    Fixed<2> CardmemberStatusCode;
    Fixed<2> Cancelcodes;
    Fixed<3> CurrencyIndicator;
    Fixed<13> DollarBalanceConversionRateCycleCut;
    Fixed<15> AmountinReaisresultedfromDollarBalanceConversion;

    void cut(std::string_view l);
};

// Layout 3, basic-control-account summary. Account is columns 21-39 (the due date's cycle).
struct LwLayout3Record {
    int line = 0;
    Fixed<19> BasicControlAccountNumber;
    Fixed<19> Account;
    Fixed<1> SignIndicator1;
    Fixed<15> BasicControlAccountDebitAmount;
    Fixed<7> BasicControlAccountDebitRecordCount;
    Fixed<1> SignIndicator2;
    Fixed<15> BasicControlAccountCreditAmount;
    Fixed<7> BasicControlAccountCreditRecordCount;
    Fixed<1> DecimalPlacePositionforBasicControlAccountDebitAmount;
    Fixed<1> DecimalPlacePositionforBasicControlAccountCreditAmount;
    Fixed<35> BasicControlAccountName;
    Fixed<1> SignIndicator3;
    Fixed<15> AccumulatedBasicControlAccountDebitsAmount;
    Fixed<1> DecimalPlacePositionforAccumulatedBasicControlAccountDebits;
    Fixed<1> SignIndicator4;
    Fixed<15> AccumulatedBasicControlAccountCredits;
    Fixed<1> DecimalPlacePositionforAccumulatedBasicControlAccountCredits;
    Fixed<1> SignIndicator5;
    Fixed<15> BasicControlAccountBalanceof30days;
    Fixed<1> DecimalPlaceNumberforBasicControlAccountBalanceof30days;
    Fixed<1> SignIndicator6;
    Fixed<15> BasicControlAccountBalanceof60days;
    Fixed<1> DecimalPlaceNumberforBasicControlAccountBalanceof60days;
    Fixed<1> SignIndicator7;
    Fixed<15> BasicControlAccountBalanceof90days;
    Fixed<1> DecimalPlaceNumberforBasicControlAccountBalanceof90days;
    Fixed<1> SignIndicator8;
    Fixed<15> BasicControlAccountBalanceof120days;
    Fixed<1> DecimalPlaceNumberforBasicControlAccountBalanceof120days;
    Fixed<5> CardsInForce;
    Fixed<3> CurrencyIndicator;

    void cut(std::string_view l);
};

// Layout 4, overall file summary.
struct LwLayout4Record {
    int line = 0;
    Fixed<1> SignIndicator1;
    Fixed<15> TotalDebitAmount;
    Fixed<7> TotalDebitRecordCount;
    Fixed<1> SignIndicator2;
    Fixed<15> TotalCreditAmount;
    Fixed<7> TotalCreditRecordCount;
    Fixed<1> DecimalPlacePositionforTotalDebitAmount;
    Fixed<1> DecimalPlacePositionforTotalCreditAmount;
    Fixed<8> RunDate;
    Fixed<1> SignIndicator3;
    Fixed<15> TotalPaymentAmount;
    Fixed<7> TotalPaymentRecordCount;
    Fixed<1> DecimalPlaceNumberofTotalPaymentAmount;
    Fixed<19> RequestingControlAccountNumber;
    Fixed<35> RCAName;
    Fixed<1> SignIndicator4;
    Fixed<15> AccumulatedRequestingControlAccountDebitsAmount;
    Fixed<1> DecimalPlaceNumberAccumulatedRequestingControlAccountDebitsCount;
    Fixed<1> SignIndicator5;
    Fixed<15> AccumulatedRequestingControlAccountCredits;
    Fixed<1> DecimalPlaceNumberAccumulatedRequestingControlAccountCredits;
    Fixed<1> SignIndicator6;
    Fixed<15> RequestingControlAccountBalanceof30days;
    Fixed<1> DecimalPlaceNumberforRequestingControlAccountBalanceof30days;
    Fixed<1> SignIndicator7;
    Fixed<15> RequestingControlAccountBalanceof60days;
    Fixed<1> DecimalPlaceNumberforRequestingControlAccountBalanceof60days;
    Fixed<1> SignIndicator8;
    Fixed<15> RequestingControlAccountBalanceof90days;
    Fixed<1> DecimalPlaceNumberforRequestingControlAccountBalanceof90days;
    Fixed<1> SignIndicator9;
    Fixed<15> RequestingControlAccountBalanceof120days;
    Fixed<1> DecimalPlaceNumberforRequestingControlAccountBalanceof120days;
    Fixed<5> CardsinForce;
    Fixed<3> CurrencyIndicator;

    void cut(std::string_view l);
};

// What one read of an LW4410 file leaves for the import.
struct LwFile {
    QString path;
    QString nomeArquivo; // the file name, without folder
    QString numeroCia;   // header columns 3-11, trimmed
    QString dataArquivo; // header columns 43-50, YYYYMMDD (a calendar date)
    QChar tipoArquivo;   // header column 86, an ASCII letter
    QDate dataArquivoDate;
    // The statement's due date from the billing cycles; invalid when none was found.
    QDate dataVencimento;
    int qtdRegistros = 0; // layout-1 lines
    int qtdLayout2 = 0;
    int qtdLayout3 = 0;
    int qtdLayout4 = 0; // counted also when their records are not kept
    int lines = 0;      // lines loaded (up to the first empty line)
    qint64 size = 0;    // bytes of the file when read
    std::vector<LwLayout2Record> layout2;
    std::vector<LwLayout3Record> layout3;
    std::vector<LwLayout4Record> layout4; // kept only with a due date
    // Columns 141-175 of the first "4" line, kept also without a due date; empty without one.
    QString contaRequisitante;
    // Due date dd/mm/yyyy of each billing-cycle number met in layout 1 ("//": no cycle row).
    QHash<char, QString> vencimentoCiclo;

    bool temVencimento() const { return dataVencimento.isValid(); }
};

} // namespace qor::import
