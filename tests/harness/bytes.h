// The byte reports: DOS text made from a \n text, a byte string with its
// control bytes escaped, and byte-exact comparisons of a file and of a
// directory's files, whose failure a person reads in a minute.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

namespace fwtest
{

// text with every \n made CR LF.
std::string crlf(const std::string &text);
// A byte string shown with its control bytes escaped, cut to max bytes.
std::string visible(const std::string &s, std::size_t max = 300);
// Byte-exact comparison: both lengths, the offset and line of the first
// difference, and a short window of each around it with control bytes
// shown.
testing::AssertionResult same(const std::string &what, const std::string &want, const std::string &got);
// The same for a directory's files: the names, then each file's bytes.
testing::AssertionResult samefiles(const std::map<std::string, std::string> &want,
                                   const std::map<std::string, std::string> &got);

} // namespace fwtest
