// The fields of account names and passwords as typed; the name rule of new accounts is nameOk of
// users/namerule.h, the password rule passwordOk of core/password.h.
#pragma once

#include <cstddef>

#include "users/namerule.h"

namespace vlmr {

constexpr size_t kNameField = 20;      // names: at most 19 characters
constexpr size_t kPasswordField = 20;  // passwords as typed: at most 19 characters

}  // namespace vlmr
