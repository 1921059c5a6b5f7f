#pragma once
// The program's busy state as the backup and the cycle import take it: a run holds it for its
// whole length, and a start that finds it held is refused with kBusyMessage.
//
// Seam for the session's busy state: until the integrator installs a holder that takes it, the
// runs of this folder only keep each other out. With the session's guard:
//   reception::SetBusyHolder([]() -> std::shared_ptr<void> {
//       auto guard = std::make_shared<BusyGuard>();
//       return guard->held() ? guard : nullptr;
//   });
#include <QString>
#include <functional>
#include <memory>

namespace qor::reception {

inline const QString kBusyMessage = QStringLiteral("Aguarde o término da operação em andamento.");

// Returns a token that holds the busy state while it lives, or null when another run holds it.
using BusyHolder = std::function<std::shared_ptr<void>()>;

// An empty holder goes back to this folder's own state.
void SetBusyHolder(BusyHolder holder);

// Takes the busy state; null (and nothing taken) when another run holds it.
std::shared_ptr<void> TakeBusy();

} // namespace qor::reception
