/*
 * Turns a caught exception into the number and text shown to the user, choosing the number by the
 * exception's dynamic type.
 */
#include "import/ImportFailure.h"

#include "core/TextHelpers.h"
#include "import/TqConversions.h"
#include "platform/db/Database.h"

namespace qor {

int FailureNumber(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->code();
    if (const auto* n = dynamic_cast<const NumberedFailure*>(&e))
        return n->number();
    if (dynamic_cast<const tq::FieldError*>(&e) || dynamic_cast<const ConversionError*>(&e))
        return 13;
    return 0;
}

QString FailureDescription(const std::exception& e)
{
    // Reads UTF-8, which is what toStdString() produced for a NumberedFailure.
    return QString::fromUtf8(e.what());
}

} // namespace qor
