/*
 * Checks the packing of a date and time into one 32-bit number, and the stamps read from files.
 * The encoder stops on values outside its ranges, while GetFileStamp answers 0 where it has no
 * usable date, so the two react differently to the same bad year.
 */
#include "vix/file/file_env.h"

#include "testing/death.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

using vix::CFileEnv;
using vixtest::AssertCondition;

struct Stamp {
  int year, month, day, hour, minute, second;
};

// From the top the fields are years since 2000, month, day, hour, minute and second, starting at
// bits 26, 22, 17, 12, 6 and 0. For the first case that is 9 in the year field, 6 in the month
// field and so on, which adds up to 631167838. Later dates thus give larger stamps.
TEST(FileStamp, EncodesAndDecodes) {
  const std::pair<Stamp, uint32_t> cases[] = {
      {{2009, 6, 15, 13, 45, 30}, 631167838u},
      {{2000, 0, 0, 0, 0, 0}, 0u},
      {{2063, 12, 31, 24, 60, 60}, (63u << 26) + (12u << 22) + (31u << 17) + (24u << 12) + (60u << 6) + 60u},
  };
  for (const auto& [s, expected] : cases) {
    const uint32_t stamp = CFileEnv::EncodeFileStamp(s.year, s.month, s.day, s.hour, s.minute, s.second);
    EXPECT_EQ(stamp, expected);
    Stamp back{};
    CFileEnv::DecodeFileStamp(stamp, back.year, back.month, back.day, back.hour, back.minute, back.second);
    EXPECT_EQ(back.year, s.year);
    EXPECT_EQ(back.month, s.month);
    EXPECT_EQ(back.day, s.day);
    EXPECT_EQ(back.hour, s.hour);
    EXPECT_EQ(back.minute, s.minute);
    EXPECT_EQ(back.second, s.second);
  }
}

// Each case breaks one limit by one. The limits are wider than a calendar: month and day 0, hour
// 24 and minute or second 60 are accepted, as the round trip above shows.
TEST(FileStampDeathTest, EncoderStopsOutsideItsRanges) {
  const std::pair<Stamp, const char*> cases[] = {
      {{1999, 1, 1, 0, 0, 0}, "year >= 2000"}, {{2064, 1, 1, 0, 0, 0}, "year <= 2063"},
      {{2009, -1, 1, 0, 0, 0}, "month >=0"},   {{2009, 13, 1, 0, 0, 0}, "month <=12"},
      {{2009, 1, -1, 0, 0, 0}, "day >=0"},     {{2009, 1, 32, 0, 0, 0}, "day <=31"},
      {{2009, 1, 1, -1, 0, 0}, "hour >=0"},    {{2009, 1, 1, 25, 0, 0}, "hour <=24"},
      {{2009, 1, 1, 0, -1, 0}, "minute >=0"},  {{2009, 1, 1, 0, 61, 0}, "minute <=60"},
      {{2009, 1, 1, 0, 0, -1}, "second >=0"},  {{2009, 1, 1, 0, 0, 61}, "second <=60"},
  };
  for (const auto& [s, text] : cases) {
    EXPECT_DEATH(CFileEnv::EncodeFileStamp(s.year, s.month, s.day, s.hour, s.minute, s.second),
                 AssertCondition(text))
        << text;
  }
}

// Sets access and modification time alike, with no fraction of a second. ASSERT_EQ returns from
// this helper only, so the calling test goes on after a failure.
void SetWriteTime(const std::string& name, time_t seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(name.c_str(), times), 0);
}

TEST(FileStamp, StampOfAFile) {
  vixtest::TempFolder tmp;
  const std::string name = tmp.Write("Stamped.txt", "x");
  SetWriteTime(name, 1245073530); // 2009-06-15 13:45:30 UTC
  EXPECT_EQ(CFileEnv::GetFileStamp(name), 631167838u);
  // The name is matched without regard to case. A missing file and a folder, checked next, both
  // give 0.
  EXPECT_EQ(CFileEnv::GetFileStamp(tmp / "STAMPED.TXT"), 631167838u);
  EXPECT_EQ(CFileEnv::GetFileStamp(tmp / "missing.txt"), 0u);
  EXPECT_EQ(CFileEnv::GetFileStamp(tmp.Path()), 0u);
}

// Six bits for the year cover 2000 to 2063. Dates on either side must give 0 before they reach the
// encoder, which would stop the program.
TEST(FileStamp, FileDatedOutsideTheStampYearsHasStampZero) {
  vixtest::TempFolder tmp;
  const std::string name = tmp.Write("old.txt", "x");
  SetWriteTime(name, 315532800); // 1980-01-01
  EXPECT_EQ(CFileEnv::GetFileStamp(name), 0u);
  // This value is beyond a signed 32-bit number, so the test needs a wider time_t.
  SetWriteTime(name, 3029529600); // 2066-01-01
  EXPECT_EQ(CFileEnv::GetFileStamp(name), 0u);
}

} // namespace
