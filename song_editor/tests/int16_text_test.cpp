// Typed numbers reach the engine as 16-bit values only when they fit; the rest are refused
// with the conversion error, never cut to their low bits.
#include "song_editor/int16_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gui/exceptions.h"

using vn::song_editor::StrToInt16;

TEST(Int16Text, ConvertsWhatFitsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<int16_t> want;
    };
    const Case cases[] = {
        {"0", 0},      {"255", 255},   {"32767", 32767}, {"-32768", -32768}, {"-1", -1},
        {"32768", {}}, {"-32769", {}}, {"65541", {}},    {"70000", {}},      {"40000", {}},
        {"", {}},      {"1a", {}},     {"-", {}},        {"+", {}},          {"99999999999", {}},
    };
    for (const Case& c : cases) {
        if (c.want) {
            EXPECT_EQ(StrToInt16(c.text), *c.want) << c.text;
            continue;
        }
        try {
            StrToInt16(c.text);
            ADD_FAILURE() << "'" << c.text << "' accepted";
        } catch (const vn::gui::EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}
