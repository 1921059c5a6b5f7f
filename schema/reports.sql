-- Report database: its tables are emptied and refilled for each report. No key.
-- Amounts are pt-BR texts as the reports show them ("-1.234,56", or "-1234,5" where a table keeps
-- the plain decimal form); dates are ISO days "yyyy-mm-dd". Rows keep the order they were written in.

CREATE TABLE PortadoresCartao (
    Status             TEXT,
    CMR_DtRenovacao    TEXT,
    CMR_NumComp        INTEGER,
    CMR_NumCartaoPrinc INTEGER,
    CMR_CentroDeCusto  TEXT,
    CMR_NumCartaoGasto TEXT,
    CMR_NomePortador   TEXT,
    CMR_RegFunc        TEXT,
    CMR_DtCancelamento TEXT
);

-- One row per run of an account statement (a holder's card).
CREATE TABLE ExtratoConta (
    CMR_NumCartaoGasto     INTEGER,
    CMR_NumCartaoPrinc     INTEGER,
    CMR_CentroDeCusto      TEXT,
    TRA_CodMoeda           INTEGER,
    CMR_NomePortador       TEXT,
    TRA_SinalTransa        TEXT,
    TRA_ValTransa          INTEGER,
    TRA_IndGasto           INTEGER,
    TRA_DescTransa         TEXT,
    EMP_TxConvUSDpR        TEXT,
    EMP_SinalSaldoConvR    TEXT,
    EMP_SaldoUSDConvR      TEXT,
    EMP_SinalSaldoAntR     TEXT,
    EMP_SaldoAntR          TEXT,
    EMP_SinalSaldoPagarR   TEXT,
    EMP_SaldoPagarR        TEXT,
    EMP_SinalSaldoAntUSD   TEXT,
    EMP_SaldoAntUSD        TEXT,
    EMP_SinalSaldoPagarUSD TEXT,
    EMP_SaldoPagarUSD      TEXT,
    TRA_DtTransa           TEXT,
    EMP_DtVenc             TEXT,
    EMP_NumComp            INTEGER,
    EMP_NomeComp           TEXT,
    CreditosR              TEXT,
    DebitosUSD             TEXT, -- the dollar credits
    DebitoPeriodoR         TEXT,
    DebitoPeriodoUSD       TEXT,
    TotalPagar             TEXT,
    USDConvertido          TEXT
);

-- One row per statement line; balances as stored (cents), the rates as texts.
CREATE TABLE ExtratoContaDetail (
    CMR_NumCartaoGasto            INTEGER,
    CMR_NumCartaoPrinc            INTEGER,
    CMR_CentroDeCusto             TEXT,
    TRA_CodMoeda                  INTEGER,
    CMR_NomePortador              TEXT,
    TRA_SinalTransa               TEXT,
    TRA_ValTransa                 TEXT,
    TRA_IndGasto                  TEXT,
    TRA_DescTransa                TEXT,
    EMP_TxConvUSDpR               TEXT,
    EMP_SinalSaldoConvR           TEXT,
    EMP_SaldoUSDConvR             INTEGER,
    EMP_SinalSaldoAntR            TEXT,
    EMP_SaldoAntR                 INTEGER,
    EMP_SinalSaldoPagarR          TEXT,
    EMP_SaldoPagarR               INTEGER,
    EMP_SinalSaldoAntUSD          TEXT,
    EMP_SaldoAntUSD               INTEGER,
    EMP_SinalSaldoPagarUSD        TEXT,
    EMP_SaldoPagarUSD             INTEGER,
    TRA_DtTransa                  TEXT,
    EMP_DtVenc                    TEXT,
    EMP_NomeComp                  TEXT,
    TAX_DavoniaExtratoCorrente    TEXT,
    TAX_DavoniaExtratoProximo     TEXT,
    TAX_EncargosExtratoCorrente   TEXT,
    TAX_EncargosExtratoProximo    TEXT,
    TAX_EncargosAtrasoMedia       TEXT,
    TAX_EncargosAtrasoRemenuracao TEXT
);

-- One row per card (run); "1" to "3" are the group values of the levels.
CREATE TABLE SumarioGastos (
    EMP_DtVenc         TEXT,
    EMP_NumComp        INTEGER,
    EMP_NomeComp       TEXT,
    CMR_CentroDeCusto  TEXT,
    CMR_NumCartaoGasto INTEGER,
    CMR_NomePortador   TEXT,
    TRA_CodMoeda       INTEGER,
    TRA_IndGasto       INTEGER,
    EMP_SaldoUSDConvR  TEXT,
    EMP_SaldoAntR      TEXT,
    EMP_SaldoPagarR    TEXT,
    EMP_SaldoAntUSD    TEXT,
    EMP_SaldoPagarUSD  TEXT,
    CreditosR          TEXT,
    CreditosUSD        TEXT,
    DebitosR           TEXT,
    DebitosUSD         TEXT,
    "1"                TEXT,
    "2"                TEXT,
    "3"                TEXT,
    NomeGrupo1         TEXT,
    NomeGrupo2         TEXT,
    NomeGrupo3         TEXT
);

-- One row per transaction.
CREATE TABLE DespesasDetalhadas (
    EMP_NumComp         INTEGER,
    EMP_NomeComp        TEXT,
    CMR_CentroDeCusto   TEXT,
    CMR_NumCartaoGasto  INTEGER,
    CMR_NomePortador    TEXT,
    TRA_CodMoeda        INTEGER,
    TRA_IndGasto        INTEGER,
    CMR_RegFunc         TEXT,
    TRA_DtTransa        TEXT,
    TRA_SinalTransa     TEXT,
    TRA_ValTransa       TEXT,
    TRA_DescTransa      TEXT,
    "1"                 TEXT,
    "2"                 TEXT,
    "3"                 TEXT,
    NomeGrupo1          TEXT,
    NomeGrupo2          TEXT,
    NomeGrupo3          TEXT,
    TRA_ValTransa_Real  TEXT,
    TRA_ValTransa_Dolar TEXT,
    CMR_NomeCC          TEXT,
    EMP_TxConvUSDpR     TEXT
);
