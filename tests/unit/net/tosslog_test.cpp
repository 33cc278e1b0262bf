// The toss record keeps its newer half once it has grown past its limit, so that it does not grow
// without end; what it keeps still stops those messages.
#include "net/tosslog.h"

#include <gtest/gtest.h>

#include "tests/unit/net/ftnboard.h"

namespace vlmr {

TEST(TossLog, AFullRecordKeepsItsNewerHalf) {
    FtnBoard t;
    std::string text;
    for (int i = 0; i <= 40000; ++i)
        text += "T R 2 " + std::to_string(i + 1) + " 0 TESTAREA 2:5020/1 " + std::to_string(i) + "\nD\n";
    FtnBoard::put("tossed.log", text);
    TossLog log;
    ASSERT_EQ(log.open(t.b, "tossed.log").message(), "");
    EXPECT_TRUE(log.has("TESTAREA 2:5020/1 40000"));
    EXPECT_TRUE(log.has("TESTAREA 2:5020/1 20001"));
    EXPECT_FALSE(log.has("TESTAREA 2:5020/1 20000"));
    EXPECT_FALSE(log.has("TESTAREA 2:5020/1 0"));
    const std::string kept = FtnBoard::get("tossed.log");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 40000);
    ASSERT_TRUE(log.begin("TESTAREA 2:5020/1 new", TossPlace{false, 2, MsgPointer{9, 0}}).ok());
    ASSERT_TRUE(log.done().ok());
    EXPECT_EQ(FtnBoard::get("tossed.log"), kept + "T R 2 9 0 TESTAREA 2:5020/1 new\nD\n");
}

}  // namespace vlmr
