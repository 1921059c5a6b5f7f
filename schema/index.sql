-- Index database: users, configuration, registers and history of imports, run tables.
-- Each feature adds its tables here; the start-up upgrade carries them to existing installations.

CREATE TABLE VemlaUser (
    UserID       TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    UserName     TEXT,
    UserPassword TEXT
);
