#pragma once
// Line-by-line reading of the issuer's text files, on raw bytes.
#include "platform/failure/Failure.h"

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

namespace qor::import::textfile {

// Asked on every failure to open or read the file; answers ui::Retry (do it again), ui::Ignore (skip it and go on) or
// ui::Abort (stop).
using AskFn = std::function<int(const Failure&)>;
// Gets each line without its line end; returns false to stop the walk.
using LineFn = std::function<bool(std::string_view line)>;

// The longest line read, far above the longest layout of the issuer (under 300 characters): a
// longer one is no line of the issuer's text files, and is never gathered in memory.
inline constexpr size_t kMaxLineBytes = 4096;

// LineTooLong: the next line runs past kMaxLineBytes; the walk stops there without asking.
enum class WalkEnd { End, Stopped, Aborted, LineTooLong };

// Walks the lines of a file. CR LF and LF both end a line; a last line without a line end counts;
// an end-of-file character (0x1A) as the file's last byte is dropped. Without `ask` every
// failure aborts. `failure` receives the aborting failure, or the first ignored one.
WalkEnd forEachLine(const QString& path, const LineFn& onLine, const AskFn& ask = {},
                    std::optional<Failure>* failure = nullptr);

} // namespace qor::import::textfile
