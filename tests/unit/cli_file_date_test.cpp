// The catalogue's dates: a file's modification time as UTC text, leap days and
// the ends of days and centuries included.
#include <gtest/gtest.h>

#include "cli/file_date.h"

namespace {

TEST(FileDateTest, WritesSecondsSince1970AsUtc) {
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},          {86399, "1970-01-01T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},  {1799139661, "2027-01-05T09:01:01Z"},
        {4102444799, "2099-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcDateText(c.seconds), c.text) << c.seconds;
    }
}

TEST(FileDateTest, AMissingFileHasNoDate) {
    EXPECT_EQ(fileDateUtc("/no/such/file/anywhere"), "");
}

}  // namespace
