/*
 * Text rules for paths in either style, chosen by a parameter. fileNamePart also cuts at ":" in
 * Windows style, while folderPart cuts only at the delimiter. So "C:a.jpg" has the file name
 * "a.jpg" and an empty folder.
 */
#include "common/Paths.h"

#include "common/Cp1250.h"


namespace fotozam {
namespace {

char delimiter(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}

std::string_view separators(PathStyle style)
{
    return style == PathStyle::Windows ? "\\:" : "/";
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string EnsureTrailingDelimiter(std::string_view path, PathStyle style)
{
    if (path.empty() || separators(style).find(path.back()) != std::string_view::npos)
        return std::string(path);
    // "C" becomes "C:\", while "C:" already ends in ":" and stays as it is.
    if (style == PathStyle::Windows && path.size() == 1 && isAsciiLetter(path[0]))
        return std::string(path) + ":\\";
    return std::string(path) + delimiter(style);
}

std::string fileNamePart(std::string_view path, PathStyle style)
{
    const auto last = path.find_last_of(separators(style));
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string folderPart(std::string_view path, PathStyle style)
{
    const auto last = path.find_last_of(delimiter(style));
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string pathOfFileUrl(std::string_view urlPath, PathStyle style)
{
    if (style == PathStyle::Posix)
        return std::string(urlPath);
    // "/C:/Foto" loses its first slash and becomes "C:\Foto"; a path without a drive, "/share/x",
    // only has its slashes turned: "\share\x".
    if (urlPath.size() >= 3 && urlPath[0] == '/' && isAsciiLetter(urlPath[1]) && urlPath[2] == ':')
        urlPath.remove_prefix(1);
    std::string path(urlPath);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string applicationTitle(std::string_view executablePath)
{
    std::string name = fileNamePart(executablePath);
    // "EDITOR.BAK.EXE" gives "EDITOR" and then the title "Editor".
    name = name.substr(0, name.find('.'));
    if (name.empty())
        return name;
    // The lead byte's length keeps a multibyte first letter whole for capital.
    const auto first = cp1250::characterLength(name.front());
    const std::string_view title(name);
    return cp1250::capital(title.substr(0, first)) + cp1250::lowerCaseText(title.substr(first));
}

} // namespace fotozam
