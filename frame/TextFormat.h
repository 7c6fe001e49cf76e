#pragma once
// printf into a string as long as the result needs: the texts built from
// server values and user names have no length the caller could bound.
#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
