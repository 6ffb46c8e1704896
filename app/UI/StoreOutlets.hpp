// The store's outlets as the running application fills them: the warning panel controller, the
// notifier and the platform's workspace, pasteboard, login item and system log.
#pragma once

#include "app/Model/KorvaneStore.hpp"

namespace korvane {

KorvaneStore::Outlets standardOutlets();

}  // namespace korvane
