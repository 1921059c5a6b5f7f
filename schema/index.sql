-- Index database: users, configuration, registers and history of imports, run tables.
-- Each feature adds its tables here; the start-up upgrade carries them to existing installations.

CREATE TABLE VemlaUser (
    UserID       TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    UserName     TEXT,
    UserPassword TEXT
);

-- Configuration row, reception file list, automatic-routine runs and industries.
-- cfg_stu_pwd holds the transfer password encrypted (see core/SecretBox.h).
CREATE TABLE cfg_config (
    cfg_project_nickname             TEXT COLLATE NOCASE,
    cfg_stu_ip                       TEXT,
    cfg_stu_port                     TEXT,
    cfg_stu_id                       TEXT,
    cfg_stu_pwd                      TEXT,
    cfg_stu_remote_file              TEXT,
    cfg_stu_received_directory       TEXT,
    cfg_stu_file_name                TEXT,
    cfg_stu_type                     TEXT,
    cfg_stu_period                   TEXT,
    cfg_stu_time                     TEXT,
    cfg_stu_internet_type            TEXT,
    cfg_stu_import_auto              INTEGER DEFAULT 0,
    cfg_bkp_storage_directory        TEXT,
    cfg_bkp_type                     TEXT,
    cfg_bkp_period                   TEXT,
    cfg_bkp_time                     TEXT,
    cfg_zirq_received_directory      TEXT,
    cfg_zirq_import_directory        TEXT,
    cfg_corporate_received_directory TEXT,
    cfg_corporate_import_directory   TEXT,
    cfg_hux_received_directory       TEXT,
    cfg_hux_sent_directory           TEXT,
    cfg_gateway                      TEXT,
    cfg_local_port                   TEXT,
    cfg_file_gateway                 TEXT,
    cfg_proxy                        TEXT,
    cfg_user_proxy                   TEXT,
    cfg_local_file_port              TEXT,
    cfg_scheduler_exe                TEXT,
    cfg_default_connection           TEXT,
    cfg_exp_storage_directory        TEXT,
    cfg_exp_type                     TEXT,
    cfg_exp_period                   TEXT,
    cfg_exp_time                     TEXT,
    cfg_export_auto                  INTEGER DEFAULT 0
);

CREATE TABLE cff_config_files (
    cff_id               INTEGER PRIMARY KEY AUTOINCREMENT,
    cff_project_nickname TEXT COLLATE NOCASE,
    cff_stu_remote_file  TEXT,
    cff_stu_file_name    TEXT
);

-- One row per scheduled run; the routine stamps start and end (ISO date-times).
CREATE TABLE stu_stu (
    stu_id               INTEGER PRIMARY KEY AUTOINCREMENT,
    stu_project_nickname TEXT COLLATE NOCASE,
    stu_start            TEXT,
    stu_end              TEXT
);

-- Reception log: one row per SFTP transfer job (ISO date-times; file_transfer 1 when the job
-- received every matched file).
CREATE TABLE stu_logs (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    project_nickname TEXT COLLATE NOCASE,
    file_seq         INTEGER,
    file_name        TEXT,
    connection_date  TEXT,
    start_transfer   TEXT,
    end_transfer     TEXT,
    file_transfer    INTEGER,
    bytes_transfer   TEXT,
    memo             TEXT
);

CREATE TABLE bkp_bkp (
    bkp_id               INTEGER PRIMARY KEY AUTOINCREMENT,
    bkp_project_nickname TEXT COLLATE NOCASE,
    bkp_start            TEXT,
    bkp_end              TEXT
);

CREATE TABLE exp_exp (
    exp_id               INTEGER PRIMARY KEY AUTOINCREMENT,
    exp_project_nickname TEXT COLLATE NOCASE,
    exp_start            TEXT,
    exp_end              TEXT
);

-- One row per run of the scheduler program: its start comes from the default, its end when it closes.
CREATE TABLE sch_scheduler (
    sch_id               INTEGER PRIMARY KEY AUTOINCREMENT,
    sch_project_nickname TEXT COLLATE NOCASE,
    sch_start            TEXT DEFAULT (datetime('now', 'localtime')),
    sch_end              TEXT
);

-- Spending limit of each card per billing cycle, in cents, with the holder's name, grade and e-mail.
CREATE TABLE Employee (
    empl_Account INTEGER PRIMARY KEY,
    empl_Name    TEXT,
    empl_degree  TEXT,
    empl_email   TEXT,
    empl_limit   INTEGER
);
-- Billing-cycle calendar: one row per behavior, year, month and cycle number. Dates are ISO text
-- "yyyy-mm-dd"; months "1" to "12" without a leading zero.
CREATE TABLE Cycles (
    pkey           INTEGER PRIMARY KEY AUTOINCREMENT,
    behavior       TEXT COLLATE NOCASE,
    cycle_year     TEXT COLLATE NOCASE,
    cycle_month    TEXT COLLATE NOCASE,
    cycle_number   TEXT COLLATE NOCASE,
    due_date       TEXT,
    payment_date   TEXT,
    cut_off_date   TEXT,
    posting_date   TEXT,
    posting_office TEXT,
    "window"       TEXT
);
CREATE UNIQUE INDEX Cycles_Key ON Cycles (behavior, cycle_year, cycle_month, cycle_number);

CREATE TABLE TOV_Industria (
    Codigo         INTEGER PRIMARY KEY,
    Descricao      TEXT,
    ControleLimite INTEGER NOT NULL DEFAULT 0,
    Excecao        INTEGER NOT NULL DEFAULT 0
);

-- Card register: one row per spending card ever brought in by a TQ statement, with its latest
-- known data. The TQ writer keeps one row per card; the generation and purge dates come from here.
CREATE TABLE Vidariziz (
    CMR_NumComp        INTEGER,
    CMR_NumCartaoPrinc INTEGER,
    CMR_CentroDeCusto  TEXT,
    CMR_NumCartaoGasto INTEGER,
    CMR_ContaCliente   INTEGER,
    CMR_NomePortador   TEXT,
    CMR_RegFunc        TEXT,
    CMR_DtRenovacao    TEXT,
    CMR_DtCancelamento TEXT,
    CMR_Cancel         INTEGER NOT NULL DEFAULT 0,
    CMR_DtGeracao      TEXT DEFAULT (datetime('now', 'localtime')),
    CMR_DataExpurgo    TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX NumCartaoGasto ON Vidariziz (CMR_NumCartaoGasto);

-- Renamings of companies and card holders, one row per company or card of a statement database
-- (CMP_File / CDM_File: its file name without ".DAT"). New number and name stay empty until set.
CREATE TABLE CMP_Company (
    CMP_IdOld   INTEGER,
    CMP_NomeOld TEXT,
    CMP_IdNew   INTEGER,
    CMP_NomeNew TEXT,
    CMP_File    TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX CMP_Company_File ON CMP_Company (CMP_File, CMP_IdOld);
CREATE INDEX CMP_Company_IdOld ON CMP_Company (CMP_IdOld);

CREATE TABLE CDM_CardMember (
    CDM_IdOld   INTEGER,
    CDM_NomeOld TEXT,
    CDM_NomeNew TEXT,
    CDM_File    TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX CDM_CardMember_File ON CDM_CardMember (CDM_File, CDM_IdOld);
CREATE INDEX CDM_CardMember_IdOld ON CDM_CardMember (CDM_IdOld);

-- Register of imported files and import history. TOV_NrCia is the key of an imported statement
-- (number followed by date); TOV_ArquivoGerado names the statement database the import wrote, so
-- deleting a statement finds exactly its rows. Dates are ISO date-times; TOV_Data is the moment
-- of the import as shown to the user ("dd/mm/yyyy hh:mm:ss").
CREATE TABLE TOV_ArquivosImportados (
    TOV_NrCia           TEXT COLLATE NOCASE,
    TOV_Data            TEXT,
    TOV_NomeArq         TEXT COLLATE NOCASE,
    TOV_DataExpurgo     TEXT,
    File_type_indicator TEXT COLLATE NOCASE DEFAULT '',
    TOV_ArquivoGerado   TEXT COLLATE NOCASE
);
CREATE INDEX TOV_ArquivosImportados_NrCia ON TOV_ArquivosImportados (TOV_NrCia);
CREATE INDEX TOV_ArquivosImportados_DataExpurgo ON TOV_ArquivosImportados (TOV_DataExpurgo);
CREATE INDEX TOV_ArquivosImportados_ArquivoGerado ON TOV_ArquivosImportados (TOV_ArquivoGerado);

-- Older register of imported files: filled only by the migration of an older installation.
CREATE TABLE AIM_ArquivosImportados (
    AIM_Codigo      INTEGER,
    AIM_Data        TEXT,
    AIM_NomeArq     TEXT COLLATE NOCASE,
    AIM_DataExpurgo TEXT
);

CREATE TABLE VemlaHistory (
    NomeArquivo         TEXT COLLATE NOCASE,
    NomeArquivoGerado   TEXT COLLATE NOCASE,
    DateVencimento      TEXT,
    DataImportacao      TEXT,
    QuantidadeRegistros INTEGER,
    ArquivoSemRegistros INTEGER NOT NULL DEFAULT 0,
    TipoArquivo         TEXT
);
CREATE INDEX VemlaHistory_NomeArquivoGerado ON VemlaHistory (NomeArquivoGerado);
CREATE INDEX VemlaHistory_NomeArquivo ON VemlaHistory (NomeArquivo);

-- Lines of the LW4410 file last read; the reader drops and recreates it at every read.
CREATE TABLE ImportaTexto (
    ID       INTEGER,
    DescLine TEXT
);

-- LW account summaries kept in the index database (LW4410 files imported without a due date):
-- the history window lists them grouped by file type, company, account and month of import.
CREATE TABLE TB_Account_Transactions_Summary3 (
    "Código"                                                     TEXT,
    DataImportacaoArquivo                                        TEXT,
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
    FileTypeName                                                 TEXT COLLATE NOCASE,
    OriginalFileName                                             TEXT COLLATE NOCASE,
    DataImportacao                                               TEXT,
    CompanyNumber                                                TEXT COLLATE NOCASE,
    CurrencyIndicator                                            TEXT COLLATE NOCASE
);
CREATE INDEX TB_Account_Transactions_Summary3_Company ON TB_Account_Transactions_Summary3 (CompanyNumber);

-- Export layouts: one row per field placed in a layout's header, transaction or trailer section;
-- every row repeats the settings of its layout (folder, file name, output kind, formats). Layout
-- names are compared without regard to case; section, table and field names exactly.
CREATE TABLE exp_export (
    exp_template          TEXT COLLATE NOCASE,
    exp_fl_default        INTEGER NOT NULL DEFAULT 0,
    exp_type              TEXT,
    exp_order             INTEGER,
    exp_table             TEXT,
    exp_field             TEXT,
    exp_field_size        TEXT,
    exp_field_type        TEXT,
    exp_field_description TEXT,
    exp_field_alias       TEXT,
    exp_ht                TEXT,
    exp_directory         TEXT,
    exp_file_name         TEXT,
    exp_file_type         TEXT,
    exp_date_format       TEXT,
    exp_currency_format   TEXT
);
CREATE INDEX exp_export_template ON exp_export (exp_template, exp_type, exp_order);

-- Conditional substitutions of layout fields: one row per rule, found by layout name and the
-- field's marked key; iff_id keeps the order in which the rules were written.
CREATE TABLE iff_iffield (
    iff_id          INTEGER PRIMARY KEY AUTOINCREMENT,
    iff_field_id    TEXT,
    iff_exp_layout  TEXT COLLATE NOCASE,
    iff_exp_new_key TEXT,
    iff_exp_key     TEXT,
    iff_exp_size    TEXT,
    iff_exp_type    TEXT,
    iff_value_if    TEXT,
    iff_value_then  TEXT,
    iff_fill        TEXT,
    iff_right_left  TEXT
);
CREATE INDEX iff_iffield_field ON iff_iffield (iff_exp_layout, iff_exp_new_key);

-- Work that follows a commit, recorded in that commit: each record's steps (JSON) are done right
-- after it, or by the next start.
CREATE TABLE qor_pending (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    routine TEXT NOT NULL,
    work TEXT NOT NULL
);
