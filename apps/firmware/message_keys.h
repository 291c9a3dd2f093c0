// The firmware updater's message keys for result codes: which codes keep the
// wizard on its step, which end it on the finish step, and what the alert says.
#pragma once

#include <string_view>

namespace qvr::firmup {

// The wizard's own codes: a package that fails the check, a printer of
// another model.
inline constexpr int kCodeNotPackage = -211;
inline constexpr int kCodeNotSupported = -231;

// Returns the key of a code that keeps the wizard on its step (printer busy or
// not accepting maintenance, USB busy), or an empty view.
std::string_view getOperationErrorString(int code);
// Returns the key of a code that ends the wizard on the finish step, or an
// empty view for success and for the codes with an operation key.
std::string_view getCommunicationErrorString(int code);
// Returns the alert's key for any code: the operation key, else the wizard's
// own codes' keys, else the communication key.
std::string_view getErrorString(int code);

}  // namespace qvr::firmup
