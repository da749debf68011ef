#pragma once

// The system's part of replacing a file as a whole (AtomicFile.h), one implementation per platform.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fotozam::atomic_file {

// Removes a temporary file that no living writer holds (a killed writer's).
void removeIfAbandoned(const std::filesystem::path& temporary);

// Writes bytes into a new file named temporaryPrefix and six letters or digits, held by this writer
// until it takes target's place with target's permissions (a new file: readable by its owner only).
// False, with nothing left behind, when target is read-only or anything fails; failure then holds the
// system's reason (none for a read-only target).
bool writeAndReplace(const std::filesystem::path& target, const std::filesystem::path& temporaryPrefix, std::string_view bytes,
                     std::error_code& failure);

} // namespace fotozam::atomic_file
