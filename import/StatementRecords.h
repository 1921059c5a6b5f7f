#pragma once
// Records of the issuer's statement files, one compact record per line. Fields keep the raw
// Windows-1252 bytes of their columns, padded with blanks to their width; text() decodes them.
#include "import/Cp1252.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace qor::import {

template <int N> struct Fixed {
    static constexpr int width = N;
    char b[N];

    Fixed() { std::memset(b, ' ', N); }

    std::string_view raw() const { return {b, size_t(N)}; }
    // The full field, trailing blanks included.
    QString text() const { return cp1252::decode(b, N); }
    // Without leading and trailing blanks.
    QString trimmed() const
    {
        int from = 0, to = N;
        while (from < to && b[from] == ' ')
            ++from;
        while (to > from && b[to - 1] == ' ')
            --to;
        return cp1252::decode(b + from, to - from);
    }
    bool isBlank() const
    {
        for (char c : b)
            if (c != ' ')
                return false;
        return true;
    }
    bool operator==(std::string_view s) const { return raw() == s; }

    // Columns start .. start+N-1 (1-based) of a line; fewer when the line ends sooner.
    void cut(std::string_view line, int start)
    {
        std::memset(b, ' ', N);
        if (size_t(start - 1) < line.size())
            std::memcpy(b, line.data() + start - 1, std::min(line.size() - size_t(start - 1), size_t(N)));
    }
    // As cut(), then every apostrophe taken out and the field padded again.
    void cutWithoutApostrophes(std::string_view line, int start)
    {
        cut(line, start);
        int w = 0;
        for (int r = 0; r < N; ++r)
            if (b[r] != '\'')
                b[w++] = b[r];
        std::memset(b + w, ' ', N - w);
    }
};

// Tables hold one element per line of their file, in file order: element i is line i + 1.
// Header lines (trimmed length under 7) fill only DataReferencia; data lines leave it blank.

// GA___TQ.TXT
struct GaTransactionLine {
    Fixed<6> DataReferencia;
    Fixed<15> TRA_NumCartaoGasto;
    Fixed<1> TRA_CodMoeda;
    Fixed<6> TRA_DtTransa;
    Fixed<1> TRA_SinalTransa;
    Fixed<13> TRA_ValTransa;
    Fixed<2> TRA_IndGasto;
    Fixed<120> TRA_DescTransa;
};

// CU___TQ.TXT
struct CuCostCentreLine {
    Fixed<6> DataReferencia;
    Fixed<6> CCO_NumComp;
    Fixed<15> CCO_NumCartaoPrinc;
    Fixed<10> CCO_CentroDeCusto;
    Fixed<20> CCO_DescricaoCCO;
};

// ME___TQ.TXT
struct MeCardMemberLine {
    Fixed<6> DataReferencia;
    Fixed<6> CMR_NumComp;
    Fixed<15> CMR_NumCartaoPrinc;
    Fixed<10> CMR_CentroDeCusto;
    Fixed<15> CMR_NumCartaoGasto;
    Fixed<24> CMR_NomePortador;
    Fixed<10> CMR_RegFunc;
    Fixed<6> CMR_DtRenovacao;
    Fixed<6> CMR_DtCancelamento;
};

// EM___TQ.TXT, company lines (the rate line's element stays blank).
struct EmCompanyLine {
    Fixed<6> DataReferencia;
    Fixed<6> EMP_NumComp;
    Fixed<15> EMP_NumCartaoPrinc;
    Fixed<24> EMP_NomeComp;
    Fixed<2> EMP_TipoFatur;
    Fixed<1> EMP_DebDirCC;
    Fixed<2> EMP_MensExtraR;
    Fixed<2> EMP_MensExtraUSD;
    Fixed<6> EMP_DtVenc;
    Fixed<8> EMP_TxConvUSDpR;
    Fixed<1> SinalSaldoConvRInformado;
    Fixed<13> SaldoUSDConvRInformado;
    Fixed<1> EMP_SinalSaldoAntR;
    Fixed<13> EMP_SaldoAntR;
    Fixed<1> EMP_SinalSaldoPagarR;
    Fixed<13> EMP_SaldoPagarR;
    Fixed<1> EMP_SinalSaldoAntUSD;
    Fixed<13> EMP_SaldoAntUSD;
    Fixed<1> EMP_SinalSaldoPagarUSD;
    Fixed<13> EMP_SaldoPagarUSD;
    Fixed<13> EMP_SaldoAtrasoR;
};

// The rate line of EM___TQ.TXT (columns of TAX_Juros).
struct EmRateRecord {
    bool temTaxa = false; // the file has a rate line
    Fixed<5> TAX_DavoniaExtratoCorrente;
    Fixed<5> TAX_DavoniaExtratoProximo;
    Fixed<5> TAX_EncargosExtratoCorrente;
    Fixed<5> TAX_EncargosExtratoProximo;
    Fixed<5> TAX_EncargosAtrasoMedia;
    Fixed<5> TAX_EncargosAtrasoRemenuracao;
};

// One run of consecutive company lines with the same company number, from its first line.
struct EmCompanyListEntry {
    Fixed<6> EMP_NumComp;
    Fixed<15> EMP_NumCartaoPrinc;
    Fixed<24> EMP_NomeComp;
    Fixed<2> EMP_TipoFatur;
    Fixed<6> EMP_DtVenc;
};

// TF___.TXT: one record type for all line types; a line of another type keeps only its type.
struct TfRecord {
    Fixed<2> TipoRegistro; // columns 1-2 of the line
    Fixed<10> NumComp;
    Fixed<29> NomeComp;
    Fixed<2> CodigoAuxiliar;
    Fixed<15> NumCartao;
    Fixed<10> CentroDeCusto;
    Fixed<29> DescricaoCCO;
    Fixed<24> NomePortador;
    Fixed<10> RegFunc;
    Fixed<6> DtCancelamento;
    Fixed<1> CodMoeda;
    Fixed<8> DtTransa;
    Fixed<13> ValorTF1;
    Fixed<13> ValorTF2;
    Fixed<13> ValTransa;
    Fixed<2> Categoria;
    Fixed<30> NomeEstab;
    Fixed<30> Descricao1;
    Fixed<30> Descricao2;
    Fixed<30> Descricao3;
    Fixed<30> Descricao4;
    Fixed<8> DataExtrato;
    Fixed<2> CodCancel;
};

// The key a statement is registered under (company number and date) and the file name the
// register keeps with it.
struct ImportKey {
    QString numeroCia;
    QString dataArquivo;
    QString nomeArquivo;
};

// The statement-level texts of a TF file: the statement date DDMMYYYY and the cost-centre
// description of its last record 02 (trimmed), the company name of its last record 01.
struct TfStatementTexts {
    QString dataVencimento;
    QString nomeEmpresa;
    QString descricaoCco;
};

// The transaction file as the statement read leaves it: every line checked, none held (a million
// transactions would take hundreds of megabytes); its writer reads the lines again.
struct GaTransactionFile {
    QString path;
    qint64 lines = 0;        // header included
    Fixed<6> DataReferencia; // of the first line, when it is a header
    size_t size() const { return size_t(lines); }
    bool empty() const { return lines == 0; }
    void clear() { *this = GaTransactionFile(); }
};

// Everything one read of a statement leaves for its writer. The number of lines of the
// transaction file (header included) is ga.size().
struct ImportTables {
    GaTransactionFile ga;
    std::vector<CuCostCentreLine> cu;
    std::vector<MeCardMemberLine> me;
    std::vector<EmCompanyLine> em;
    EmRateRecord rate;
    std::vector<EmCompanyListEntry> companies;
    // The EM file's last company that is not registered yet (all of them after a successful
    // read), and the key last checked in the register, number and date as read.
    ImportKey key;
    QString checkedKey;
    std::vector<TfRecord> tf;
    TfStatementTexts tfTexts;
};

} // namespace qor::import
