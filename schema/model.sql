-- Statement model database: every statement database is a copy of it.

-- Statement tables. Card, account and company numbers and amounts in cents are integers, each
-- amount with a one-character sign column; dates are ISO date-times (empty: Null); texts keep the
-- file's blanks and have no length limit.
CREATE TABLE EMP_Empresa (
    EMP_NumComp            INTEGER,
    EMP_NumCartaoPrinc     INTEGER,
    EMP_NomeComp           TEXT COLLATE NOCASE,
    EMP_TipoFatur          INTEGER,
    EMP_DebDirCC           INTEGER,
    EMP_MensExtraR         INTEGER,
    EMP_MensExtraUSD       INTEGER,
    EMP_DtVenc             TEXT,
    EMP_TxConvUSDpR        INTEGER,
    EMP_SinalSaldoConvR    TEXT COLLATE NOCASE,
    EMP_SaldoUSDConvR      INTEGER,
    EMP_SinalSaldoAntR     TEXT COLLATE NOCASE,
    EMP_SaldoAntR          INTEGER,
    EMP_SinalSaldoPagarR   TEXT COLLATE NOCASE,
    EMP_SaldoPagarR        INTEGER,
    EMP_SinalSaldoAntUSD   TEXT COLLATE NOCASE,
    EMP_SaldoAntUSD        INTEGER,
    EMP_SinalSaldoPagarUSD TEXT COLLATE NOCASE,
    EMP_SaldoPagarUSD      INTEGER,
    EMP_SaldoAtrasoR       INTEGER
);
CREATE INDEX EMP_Empresa_NumCartaoPrinc ON EMP_Empresa (EMP_NumCartaoPrinc);
CREATE INDEX EMP_Empresa_NumComp ON EMP_Empresa (EMP_NumComp);

CREATE TABLE CCO_CentroCusto (
    CCO_NumComp        INTEGER,
    CCO_NumCartaoPrinc INTEGER,
    CCO_CentroDeCusto  TEXT COLLATE NOCASE,
    CCO_DescricaoCCO   TEXT COLLATE NOCASE
);
CREATE INDEX CCO_CentroCusto_CentroDeCusto ON CCO_CentroCusto (CCO_CentroDeCusto);

-- CMR_Cancel holds the TF file's two-character cancellation code.
CREATE TABLE CMR_CardMember (
    CMR_NumComp        INTEGER,
    CMR_NumCartaoPrinc INTEGER,
    CMR_CentroDeCusto  TEXT COLLATE NOCASE,
    CMR_NumCartaoGasto INTEGER,
    CMR_ContaCliente   INTEGER,
    CMR_NomePortador   TEXT COLLATE NOCASE,
    CMR_RegFunc        TEXT COLLATE NOCASE,
    CMR_DtRenovacao    TEXT,
    CMR_DtCancelamento TEXT,
    CMR_Cancel         TEXT COLLATE NOCASE,
    CMR_Indicador_F_E  TEXT COLLATE NOCASE,
    CMR_MemberSince    TEXT
);
CREATE INDEX CMR_CardMember_NumCartaoGasto ON CMR_CardMember (CMR_NumCartaoGasto);

-- TraDataVencimento is text: "dd/mm/yyyy", or "//" when the LW cycle is unknown.
CREATE TABLE TRA_Transacao (
    TRA_Id             INTEGER PRIMARY KEY AUTOINCREMENT,
    TRA_NumCartaoGasto INTEGER,
    TRA_CodMoeda       INTEGER,
    TRA_DtTransa       TEXT,
    TRA_SinalTransa    TEXT COLLATE NOCASE,
    TRA_ValTransa      INTEGER,
    TRA_IndGasto       INTEGER,
    TRA_DescTransa     TEXT COLLATE NOCASE,
    TRA_NomeEstab      TEXT COLLATE NOCASE,
    TRA_DataArq        TEXT,
    TRA_Export         INTEGER NOT NULL DEFAULT 0,
    Transaction_Number TEXT COLLATE NOCASE,
    TraDataVencimento  TEXT COLLATE NOCASE
);
CREATE INDEX TRA_Transacao_NumCartaoGasto ON TRA_Transacao (TRA_NumCartaoGasto);

-- Rates of the rate line, as 5-character texts (percent, two implied decimals).
CREATE TABLE TAX_Juros (
    TAX_DavoniaExtratoCorrente    TEXT COLLATE NOCASE,
    TAX_DavoniaExtratoProximo     TEXT COLLATE NOCASE,
    TAX_EncargosExtratoCorrente   TEXT COLLATE NOCASE,
    TAX_EncargosExtratoProximo    TEXT COLLATE NOCASE,
    TAX_EncargosAtrasoMedia       TEXT COLLATE NOCASE,
    TAX_EncargosAtrasoRemenuracao TEXT COLLATE NOCASE
);

CREATE TABLE IGA_IndGasto (
    IGA_Codigo INTEGER PRIMARY KEY,
    IGA_Nome   TEXT COLLATE NOCASE
);
-- The expense types the statements' TRA_IndGasto use (the TF category map gives 1, 2, 3, 4, 14,
-- 16 and 99), named as the industries of the index database name them. A statement database
-- made before these rows were shipped gets them from the schema upgrade.
INSERT INTO IGA_IndGasto (IGA_Codigo, IGA_Nome) VALUES
    (1, 'COMPANHIAS AÉREAS'),
    (2, 'AGÊNCIAS DE VIAGEM'),
    (3, 'LOCADORAS DE VEÍCULOS'),
    (4, 'HOTÉIS'),
    (5, 'RESTAURANTES'),
    (6, 'ENTRETENIMENTO'),
    (7, 'POSTOS E ESTACIONAMENTOS'),
    (8, 'TRANSPORTE'),
    (9, 'TELECOMUNICAÇÕES'),
    (10, 'VAREJO'),
    (11, 'PAGAMENTOS'),
    (12, 'LIVRARIAS E PAPELARIAS'),
    (13, 'ENCARGOS'),
    (14, 'TARIFAS'),
    (15, 'SERVIÇOS'),
    (16, 'SAQUES'),
    (99, 'OUTROS');

-- LW summary tables, filled only in LW statements; every value is the file's text.
CREATE TABLE TB_Transactions_Summary2 (
    BasicControlAccountNumber                        TEXT COLLATE NOCASE,
    CardMemberAccountNumber                          TEXT COLLATE NOCASE,
    SignIndicator1                                   TEXT COLLATE NOCASE,
    CardMemberDebits                                 TEXT COLLATE NOCASE,
    SignIndicator2                                   TEXT COLLATE NOCASE,
    CardmemberCredits                                TEXT COLLATE NOCASE,
    SignIndicator3                                   TEXT COLLATE NOCASE,
    CardmemberBalance                                TEXT COLLATE NOCASE,
    SignIndicator4                                   TEXT COLLATE NOCASE,
    PreviousCardmemberBalance                        TEXT COLLATE NOCASE,
    CardmemberEmbossedName                           TEXT COLLATE NOCASE,
    EmployeeID                                       TEXT COLLATE NOCASE,
    SignIndicator5                                   TEXT COLLATE NOCASE,
    AccumulatedCardmemberDebits                      TEXT COLLATE NOCASE,
    SignIndicator6                                   TEXT COLLATE NOCASE,
    AccumulatedCardmemberCredits                     TEXT COLLATE NOCASE,
    SignIndicator7                                   TEXT COLLATE NOCASE,
    CardmemberBalanceof30days                        TEXT COLLATE NOCASE,
    SignIndicator8                                   TEXT COLLATE NOCASE,
    CardmemberBalanceof60days                        TEXT COLLATE NOCASE,
    SignIndicator9                                   TEXT COLLATE NOCASE,
    CardmemberBalanceof90days                        TEXT COLLATE NOCASE,
    SignIndicator10                                  TEXT COLLATE NOCASE,
    CardmemberBalanceof120days                       TEXT COLLATE NOCASE,
    CardmemberStatusCode                             TEXT COLLATE NOCASE,
    Cancelcodes                                      TEXT COLLATE NOCASE,
    CurrencyIndicator                                TEXT COLLATE NOCASE,
    DollarBalanceConversionRateCycleCut              TEXT COLLATE NOCASE,
    AmountinReaisresultedfromDollarBalanceConversion TEXT COLLATE NOCASE,
    SignIndicator11                                  TEXT COLLATE NOCASE,
    CardmemberBalanceDolar                           TEXT COLLATE NOCASE,
    SignIndicator12                                  TEXT COLLATE NOCASE,
    PreviousCardmemberBalanceDolar                   TEXT COLLATE NOCASE,
    SomaPagamentos                                   TEXT COLLATE NOCASE
);
CREATE INDEX TB_Transactions_Summary2_Account ON TB_Transactions_Summary2 (CardMemberAccountNumber);
-- The LW import finds a card member's row by account and embossed name without their blanks.
CREATE INDEX TB_Transactions_Summary2_Trimmed ON TB_Transactions_Summary2
    (trim(CardMemberAccountNumber) COLLATE NOCASE, trim(CardmemberEmbossedName) COLLATE NOCASE);

CREATE TABLE TB_Account_Transactions_Summary3 (
    BasicControlAccountNumber                                    TEXT COLLATE NOCASE,
    SignIndicator1                                               TEXT COLLATE NOCASE,
    BasicControlAccountDebitAmount                               TEXT COLLATE NOCASE,
    BasicControlAccountDebitRecordCount                          TEXT COLLATE NOCASE,
    SignIndicator2                                               TEXT COLLATE NOCASE,
    BasicControlAccountCreditAmount                              TEXT COLLATE NOCASE,
    BasicControlAccountCreditRecordCount                         TEXT COLLATE NOCASE,
    DecimalPlacePositionforBasicControlAccountDebitAmount        TEXT COLLATE NOCASE,
    DecimalPlacePositionforBasicControlAccountCreditAmount       TEXT COLLATE NOCASE,
    BasicControlAccountName                                      TEXT COLLATE NOCASE,
    SignIndicator3                                               TEXT COLLATE NOCASE,
    AccumulatedBasicControlAccountDebitsAmount                   TEXT COLLATE NOCASE,
    DecimalPlacePositionforAccumulatedBasicControlAccountDebits  TEXT COLLATE NOCASE,
    SignIndicator4                                               TEXT COLLATE NOCASE,
    AccumulatedBasicControlAccountCredits                        TEXT COLLATE NOCASE,
    DecimalPlacePositionforAccumulatedBasicControlAccountCredits TEXT COLLATE NOCASE,
    SignIndicator5                                               TEXT COLLATE NOCASE,
    BasicControlAccountBalanceof30days                           TEXT COLLATE NOCASE,
    DecimalPlaceNumberforBasicControlAccountBalanceof30days      TEXT COLLATE NOCASE,
    SignIndicator6                                               TEXT COLLATE NOCASE,
    BasicControlAccountBalanceof60days                           TEXT COLLATE NOCASE,
    DecimalPlaceNumberforBasicControlAccountBalanceof60days      TEXT COLLATE NOCASE,
    SignIndicator7                                               TEXT COLLATE NOCASE,
    BasicControlAccountBalanceof90days                           TEXT COLLATE NOCASE,
    DecimalPlaceNumberforBasicControlAccountBalanceof90days      TEXT COLLATE NOCASE,
    SignIndicator8                                               TEXT COLLATE NOCASE,
    BasicControlAccountBalanceof120days                          TEXT COLLATE NOCASE,
    DecimalPlaceNumberforBasicControlAccountBalanceof120days     TEXT COLLATE NOCASE,
    CardsInForce                                                 TEXT COLLATE NOCASE,
    CurrencyIndicator                                            TEXT COLLATE NOCASE
);

CREATE TABLE TB_Overall_File_Summary4 (
    SignIndicator1                                                   TEXT COLLATE NOCASE,
    TotalDebitAmount                                                 TEXT COLLATE NOCASE,
    TotalDebitRecordCount                                            TEXT COLLATE NOCASE,
    SignIndicator2                                                   TEXT COLLATE NOCASE,
    TotalCreditAmount                                                TEXT COLLATE NOCASE,
    TotalCreditRecordCount                                           TEXT COLLATE NOCASE,
    DecimalPlacePositionforTotalDebitAmount                          TEXT COLLATE NOCASE,
    DecimalPlacePositionforTotalCreditAmount                         TEXT COLLATE NOCASE,
    RunDate                                                          TEXT COLLATE NOCASE,
    SignIndicator3                                                   TEXT COLLATE NOCASE,
    TotalPaymentAmount                                               TEXT COLLATE NOCASE,
    TotalPaymentRecordCount                                          TEXT COLLATE NOCASE,
    DecimalPlaceNumberofTotalPaymentAmount                           TEXT COLLATE NOCASE,
    RequestingControlAccountNumber                                   TEXT COLLATE NOCASE,
    RCAName                                                          TEXT COLLATE NOCASE,
    SignIndicator4                                                   TEXT COLLATE NOCASE,
    AccumulatedRequestingControlAccountDebitsAmount                  TEXT COLLATE NOCASE,
    DecimalPlaceNumberAccumulatedRequestingControlAccountDebitsCount TEXT COLLATE NOCASE,
    SignIndicator5                                                   TEXT COLLATE NOCASE,
    AccumulatedRequestingControlAccountCredits                       TEXT COLLATE NOCASE,
    DecimalPlaceNumberAccumulatedRequestingControlAccountCredits     TEXT COLLATE NOCASE,
    SignIndicator6                                                   TEXT COLLATE NOCASE,
    RequestingControlAccountBalanceof30days                          TEXT COLLATE NOCASE,
    DecimalPlaceNumberforRequestingControlAccountBalanceof30days     TEXT COLLATE NOCASE,
    SignIndicator7                                                   TEXT COLLATE NOCASE,
    RequestingControlAccountBalanceof60days                          TEXT COLLATE NOCASE,
    DecimalPlaceNumberforRequestingControlAccountBalanceof60days     TEXT COLLATE NOCASE,
    SignIndicator8                                                   TEXT COLLATE NOCASE,
    RequestingControlAccountBalanceof90days                          TEXT COLLATE NOCASE,
    DecimalPlaceNumberforRequestingControlAccountBalanceof90days     TEXT COLLATE NOCASE,
    SignIndicator9                                                   TEXT COLLATE NOCASE,
    RequestingControlAccountBalanceof120days                         TEXT COLLATE NOCASE,
    DecimalPlaceNumberforRequestingControlAccountBalanceof120days    TEXT COLLATE NOCASE,
    CardsinForce                                                     TEXT COLLATE NOCASE,
    CurrencyIndicator                                                TEXT COLLATE NOCASE
);
