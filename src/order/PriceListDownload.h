#pragma once

// Fetching a fresh price list from the laboratory's web server.

#include "net/HttpClient.h"

#include <cstddef>
#include <string>

namespace fotozam::order {

// A price list is a few hundred bytes: a body larger than this is no price list, and a broken or
// hostile server must not fill the customer's disk.
inline constexpr std::size_t kMaxPriceListSize = 1024 * 1024;

// "http://" (or "https://" with tls) + host (+ ":" + port when not the scheme's own) + "/.setcen.txt".
std::string priceListUrl(bool tls, const std::string& webHost, int webPort);

// Gets url and makes path hold exactly the body received. The file is replaced atomically only
// after the whole reply has come; any failure (the request, a body cut short, an empty body or one
// over kMaxPriceListSize, the file) throws and leaves the old file as it was.
void downloadPriceList(net::HttpClient& client, const std::string& url, const std::string& path);

} // namespace fotozam::order
