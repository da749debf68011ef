#include "order/GeneralErrorReport.h"

namespace fotozam::order {

std::string generalErrorText(std::string_view message)
{
    std::string text(message);
    // Every byte of a character outside ASCII is above ".", as its code page 1250 byte is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace fotozam::order
