#pragma once
// Where the installation's databases lie and how each is opened.
#include "platform/db/Database.h"

namespace qor::core {

db::Key indexKey();    // index database (and its shipped copy)
db::Key modelKey();    // model database, its shipped copy and every statement database
db::Key transferKey(); // the configuration transfer file

QString indexDbPath();      // <app>/BD/VemlaIndex.DAT
QString modelDbPath();      // <app>/BD/VemlaModelCorporate.DAT
QString shippedIndexPath(); // <app>/VemlaIndex.DAT
QString shippedModelPath(); // <app>/VemlaModelCorporate.DAT

db::Database openIndex(db::Mode mode = db::Mode::ReadWrite);
db::Database openModel(db::Mode mode = db::Mode::ReadWrite);
// A statement database by its path (keyed like the model).
db::Database openStatement(const QString& path, db::Mode mode = db::Mode::ReadWrite,
                           db::Threads threads = db::Threads::Any);

} // namespace qor::core
