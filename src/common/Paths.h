#pragma once

// Path texts. The program keeps every file beside itself and builds paths by concatenation, so
// these few rules decide every file name it uses. Windows rules (drive letters, ":" and "\") are
// kept for the Windows build and tested through an explicit style on any host.

#include <string>
#include <string_view>

namespace fotozam {

enum class PathStyle { Posix, Windows };

// The style of the system the program runs on.
extern const PathStyle kHostPathStyle;

// The path ending in the delimiter: empty stays empty, a path already ending in the delimiter (or,
// Windows style, in ":") is unchanged, a lone drive letter gets ":\" (Windows style), anything else
// gets one delimiter appended.
std::string EnsureTrailingDelimiter(std::string_view path, PathStyle style = kHostPathStyle);

// The text after the last delimiter (Windows style: after the last "\" or ":").
std::string fileNamePart(std::string_view path, PathStyle style = kHostPathStyle);

// The text up to and including the last delimiter; empty when there is none.
std::string folderPart(std::string_view path, PathStyle style = kHostPathStyle);

// The local path a file URL's percent-decoded path names: on Windows "/C:/Foto/a.jpg" is
// "C:\Foto\a.jpg"; a POSIX path is its own.
std::string pathOfFileUrl(std::string_view urlPath, PathStyle style = kHostPathStyle);

// The full path of the running executable.
std::string executablePath();

// The folder the system gives every user for programs' files (Windows: %APPDATA%), ending in the
// delimiter; empty where there is none to take without a launcher (Linux, whose launcher names one).
std::string userProgramFilesFolder();

// The title the application shows when it sets none: the executable's file name up to its first
// full stop, every letter after the first in lower case.
std::string applicationTitle(std::string_view executablePath);

} // namespace fotozam
