/*
 * Builds the price list's web address and fetches the list into memory under a size cap, writing
 * the file only once the whole reply is in hand.
 */
#include "order/PriceListDownload.h"

#include "common/AtomicFile.h"
#include "order/PriceList.h"

namespace fotozam::order {

std::string priceListUrl(bool tls, const std::string& webHost, int webPort)
{
    const int schemePort = tls ? 443 : 80;
    return (tls ? "https://" : "http://") + webHost + (webPort == schemePort ? "" : ":" + std::to_string(webPort)) + "/"
           + std::string(kPriceListName);
}

void downloadPriceList(net::HttpClient& client, const std::string& url, const std::string& path)
{
    std::string body;
    client.get(url, [&body](std::string_view bytes) {
        // Checked before appending, so body never grows past the cap. The thrown Error leaves this
        // function before the file is touched.
        if (body.size() + bytes.size() > kMaxPriceListSize)
            throw Error("The price list is larger than " + std::to_string(kMaxPriceListSize) + " bytes");
        body.append(bytes);
    });
    if (body.empty())
        throw Error("The price list is empty");
    if (!replaceFileAtomically(path, body))
        throw Error("Unable to write to " + path);
}

} // namespace fotozam::order
