#pragma once

#include <string>
#include <string_view>

// Standard base64 with padding, as the browsers' protocols carry binary data.
std::string EncodeBase64(std::string_view Bytes);
// Throws TBrowserError on anything that is not whole, padded base64.
std::string DecodeBase64(std::string_view Text);
