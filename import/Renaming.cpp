/*
 * Carries new company numbers, company names and card-holder names from the index database into
 * one statement database. AtualizaCadastros first settles which statement is current, then
 * collects the matching renamings into two lists while the index is open read-only. Once the index
 * is closed it opens the statement and replays both lists in recorded order inside one
 * transaction. Failures inside the try block end in a message box, and the chosen statement stays
 * current even then.
 */
#include "import/Renaming.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QSet>

namespace qor::import {

namespace {

struct CompanyRenaming {
    qint64 oldId;
    qint64 newId;
    QString name;
};

struct CardRenaming {
    qint64 card;
    QString name;
};

// The ids recorded for this statement; none stands for the single id 0.
QSet<qint64> idsOfFile(db::Database& index, const QString& sql, const QString& fileKey)
{
    QSet<qint64> ids;
    db::RecordSet rs = index.query(sql, {fileKey});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.insert(rs.value(0).toLongLong());
    // With no recorded ids the set becomes {0}, so the later contains() tests let through just the
    // renamings whose old id is 0.
    if (ids.isEmpty())
        ids.insert(0);
    return ids;
}

void status(const QString& text, int pauseMs)
{
    // Most calls come while the statement's transaction is open, so the pauses lengthen it: three
    // companies add 1.5 s through their 500 ms pauses alone.
    progress::ProgressStatus(text);
    ui::DoEvents();
    ui::Pause(pauseMs);
}

} // namespace

void AtualizaCadastros(const QString& name, const std::function<QString()>& selectedStatement)
{
    if (!name.isEmpty()) {
        core::session().setStatementFile(name);
    } else {
        core::session().setStatementFile(selectedStatement ? selectedStatement() : QString());
        if (core::gstrArquivoSelecionado().trimmed().isEmpty()) {
            core::NoStatementSelected();
            return;
        }
    }

    try {
        const QString importDir = core::config().importDirectory();
        const QString fileKey = core::gstrArquivoSelecionado().remove(QStringLiteral(".DAT"));

        // The renamings are read first; the index database is not held while the statement changes.
        QVector<CompanyRenaming> companies;
        QVector<CardRenaming> cards;
        {
            db::Database index = core::openIndex(db::Mode::ReadOnly);
            const QSet<qint64> companyIds =
                idsOfFile(index, "SELECT DISTINCT CMP_IdOld FROM CMP_Company WHERE CMP_File = ?", fileKey);
            const QSet<qint64> cardIds =
                idsOfFile(index, "SELECT DISTINCT CDM_IdOld FROM CDM_CardMember WHERE CDM_File = ?", fileKey);
            // Not filtered by file: a renaming recorded under another statement applies here too
            // when its old id is among this one's. Row order matters: 5 to 9 as "A" followed by 5
            // to 9 as "B" leaves company 9 named "B".
            db::RecordSet rs = index.query("SELECT CMP_IdOld, CMP_IdNew, CMP_NomeNew FROM CMP_Company"
                                           " WHERE CMP_IdNew <> 0 AND CMP_NomeNew <> '' ORDER BY rowid");
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                if (companyIds.contains(rs.integer("CMP_IdOld")))
                    companies.push_back({rs.integer("CMP_IdOld"), rs.integer("CMP_IdNew"), rs.text("CMP_NomeNew")});
            rs =
                index.query("SELECT CDM_IdOld, CDM_NomeNew FROM CDM_CardMember WHERE CDM_NomeNew <> '' ORDER BY rowid");
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                if (cardIds.contains(rs.integer("CDM_IdOld")))
                    cards.push_back({rs.integer("CDM_IdOld"), rs.text("CDM_NomeNew")});
        }

        db::Database statement = core::openStatement(paths::resolve(importDir, core::gstrArquivoSelecionado()));
        db::Transaction tx(statement);
        status(QStringLiteral("Iniciando Processo"), 1000);

        status(QStringLiteral("Atualizando Companhias"), 1000);
        for (const CompanyRenaming& c : companies) {
            // The new number is matched as well as the old, so a company already renumbered by an
            // earlier row or run still receives the name.
            statement.exec("UPDATE EMP_Empresa SET EMP_NumComp = ?, EMP_NomeComp = ? WHERE EMP_NumComp IN (?, ?)",
                           {c.newId, c.name, c.oldId, c.newId});
            statement.exec("UPDATE CCO_CentroCusto SET CCO_NumComp = ? WHERE CCO_NumComp IN (?, ?)",
                           {c.newId, c.oldId, c.newId});
            statement.exec("UPDATE CMR_CardMember SET CMR_NumComp = ? WHERE CMR_NumComp IN (?, ?)",
                           {c.newId, c.oldId, c.newId});
            status(QStringLiteral("Atualizando Companhias"), 500);
        }

        status(QStringLiteral("Atualizando Card Members"), 1000);
        for (const CardRenaming& c : cards) {
            // Rows are found by card number, which no update here changes, so a later renaming of
            // the same card finds the row again and its name wins.
            statement.exec("UPDATE CMR_CardMember SET CMR_NomePortador = ?, CMR_Indicador_F_E = 'E'"
                           " WHERE CMR_NumCartaoGasto = ?",
                           {c.name, c.card});
            status(QStringLiteral("Atualizando Card Members"), 500);
        }
        // Reached only after the last update; an exception from any of them goes to the handler
        // without a commit.
        tx.commit();
    } catch (const std::exception& e) {
        ui::MsgBox("Ocorreu um erro na [Atualização dos Dados]\r\n" + FormatFailure(e, FailureLayout::NumberDashText),
                   ui::Critical);
    }
}

} // namespace qor::import
