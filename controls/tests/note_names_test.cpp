/*
 * Checks how note numbers 0 to 127 map to names and that the list agrees with the single lookup.
 */
#include "controls/note_names.h"

#include <gtest/gtest.h>

namespace vn::controls {

TEST(NoteNames, OctavesFromMinusTwoWithSharpsOnly) {
    struct Case {
        int note;
        const char* name;
    };
    // Note 60 is 5 x 12 + 0, and octaves start at -2, hence C3. Numbers outside the range give an
    // empty name.
    const Case cases[] = {{0, "C-2"},  {1, "C#-2"}, {11, "B-2"}, {12, "C-1"}, {24, "C0"},
                          {35, "B0"},  {38, "D1"},  {39, "D#1"}, {60, "C3"},  {70, "A#3"},
                          {127, "G8"}, {-1, ""},    {128, ""}};
    for (const Case& c : cases) EXPECT_EQ(NoteName(c.note), c.name) << c.note;
}

TEST(NoteNames, TheListHoldsAll128InOrderWithoutFlats) {
    const std::vector<std::string>& names = NoteNames();
    ASSERT_EQ(names.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(names[static_cast<size_t>(i)], NoteName(i));
        // Natural B is upper case, so only a flat sign would match.
        EXPECT_EQ(names[static_cast<size_t>(i)].find('b'), std::string::npos);
    }
}

}  // namespace vn::controls
