// The speed a carrier record carries: the speed table's entry, or the index itself past the table.
#include <gtest/gtest.h>

#include "term/modem.h"

namespace vlmr {

TEST(SpeedText, TableEntriesThenTheIndexItself) {
    const std::pair<int, const char*> cases[] = {{0, "30"},  {2, "240"}, {11, "3840"},
                                                 {12, "12"}, {13, "13"}, {99, "99"}};
    for (auto [index, text] : cases) EXPECT_EQ(speedText(index), text) << index;
}

}  // namespace vlmr
