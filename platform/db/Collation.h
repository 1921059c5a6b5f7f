#pragma once
// The order in which names are shown to users: as Portuguese readers order them. Letters compare
// without their accents and case (JOÃO before JOSÉ, Álvaro after ALBERTO); only names equal so
// far are then told apart by accents, then by case, then by their bytes, so the order is total.
#include <QString>
#include <string_view>

namespace qor::db {

// The collation's name in SQL: "ORDER BY CMR_NomePortador COLLATE PTBR". Every connection the
// layer opens has it.
inline constexpr const char* kNamesCollation = "PTBR";

// <0, 0 or >0 as a sorts before, with or after b (UTF-8 texts).
int CompareNames(std::string_view a, std::string_view b);
int CompareNames(const QString& a, const QString& b);

} // namespace qor::db
