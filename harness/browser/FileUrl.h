#pragma once

#include <filesystem>
#include <string>

// The file:// address of a file on this machine, made absolute, with every byte that may not
// stand in an address escaped.
std::string FileUrl(const std::filesystem::path& Path);
