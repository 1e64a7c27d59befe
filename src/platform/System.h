// Facts about the machine and the running program: its folder and the locale's decimal separator.
#pragma once
#include <QString>

namespace platform {

// The folder that holds the running executable, without a trailing "/".
QString executableDir();

// The decimal separator of the user's locale ("," or "." and so on).
QString decimalSeparator();
// The digit-group separator of the user's locale.
QString groupSeparator();

}  // namespace platform
