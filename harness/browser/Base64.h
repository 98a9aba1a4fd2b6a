#pragma once

#include <string>
#include <string_view>

// Standard padded base64, as the browsers' protocols carry a screenshot, decoded with OpenSSL.
// Throws TBrowserError on anything that is not whole base64.
std::string DecodeBase64(std::string_view Text);
