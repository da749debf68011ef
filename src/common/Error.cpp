/*
 * Builds the write failure's message by putting a fixed prefix before the path.
 */
#include "common/Error.h"

namespace fotozam {

IniWriteError::IniWriteError(const std::string& path) : Error("Unable to write to " + path) {}

} // namespace fotozam
