#pragma once
// The class library's exception root and the conversion error of its string routines.
#include <stdexcept>
#include <string>

namespace vn::gui {

// Every exception the layer and the components raise carries a message for the user; the
// application's default handler shows it (application.h).
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// "'%s' is not a valid integer value" and its kin.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Decimal (optionally signed, leading blanks allowed) or "$" hexadecimal, 32-bit; anything
// else raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& text);
// The same without raising: `fallback` for text that is not an integer.
int32_t StrToIntDef(const std::string& text, int32_t fallback);
std::string IntToStr(int64_t value);
// Upper-cases the ASCII letters a to z only.
std::string UpperCase(std::string text);
// Replaces the first %s of a format with the argument.
std::string FormatS(const std::string& format, const std::string& arg);

}  // namespace vn::gui
