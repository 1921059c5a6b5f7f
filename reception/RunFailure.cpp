/*
 * Turns any exception of a reception run into the number, text and busy flag that its messages
 * need, choosing by the exception's dynamic type.
 */
#include "reception/RunFailure.h"

#include "core/TextHelpers.h"
#include "platform/db/Database.h"

namespace qor::reception {

Failure FailureOf(const std::exception& e)
{
    Failure f;
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) {
        f.number = d->code();
        if (f.number >= 3000) {
            f.description = DescricaoErro(f.number); // the layer's own record-set numbers
        } else {
            // SQLite keeps the primary code in the low byte: 261 & 0xff is 5, so it counts as
            // busy, while the text still shows 261.
            const int primary = f.number & 0xff;
            f.description = DescricaoErro(primary) + QStringLiteral(" (SQLite %1)").arg(f.number);
            f.busy = primary == 5 || primary == 6;
        }
    } else if (const auto* r = dynamic_cast<const RunFailure*>(&e)) {
        f.number = r->number();
        f.description = QString::fromUtf8(r->what());
    } else if (const auto* c = dynamic_cast<const ConversionError*>(&e)) {
        f.number = 13;
        f.description = c->text();
    } else {
        // Any other exception keeps number 0.
        f.description = QString::fromUtf8(e.what());
    }
    return f;
}

} // namespace qor::reception
