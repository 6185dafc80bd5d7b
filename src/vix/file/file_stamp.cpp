/*
 * Packs a calendar time into a 32-bit stamp and unpacks it, and makes such a stamp from a file's
 * write time. The year takes the top bits and the second the lowest, so comparing two stamps as
 * numbers compares their times. A file without a readable write time gets 0.
 */
#include "vix/file/file_env.h"

#include "vix/kernel/assert.h"
#include "platform/win32/files.h"

namespace vix {

uint32_t CFileEnv::EncodeFileStamp(int year, int month, int day, int hour, int minute, int second) {
  VIX_ASSERT(year >= 2000);
  VIX_ASSERT(year <= 2063);
  VIX_ASSERT(month >=0);
  VIX_ASSERT(month <=12);
  VIX_ASSERT(day >=0);
  VIX_ASSERT(day <=31);
  VIX_ASSERT(hour >=0);
  VIX_ASSERT(hour <=24);
  VIX_ASSERT(minute >=0);
  VIX_ASSERT(minute <=60);
  VIX_ASSERT(second >=0);
  VIX_ASSERT(second <=60);
  // Each field is wide enough for the limits asserted above, so none spills into the next.
  // 2024-03-05 10:20:30 gives 1623893278.
  return (uint32_t(year - 2000) << 26) + (uint32_t(month) << 22) + (uint32_t(day) << 17) +
         (uint32_t(hour) << 12) + (uint32_t(minute) << 6) + uint32_t(second);
}

void CFileEnv::DecodeFileStamp(uint32_t stamp, int& year, int& month, int& day, int& hour,
                               int& minute, int& second) {
  year = int(stamp >> 26) + 2000;
  month = int((stamp >> 22) & 15);
  day = int((stamp >> 17) & 31);
  hour = int((stamp >> 12) & 31);
  minute = int((stamp >> 6) & 63);
  second = int(stamp & 63);
}

uint32_t CFileEnv::GetFileStamp(const std::string& filename) {
  plat::CalendarTime t;
  if (!plat::GetFileWriteTime(filename, t))
    return 0;
  // A stamp holds the years 2000 to 2063 only; a file written outside them
  // has no stamp.
  if (t.miYear < 2000 || t.miYear > 2063)
    return 0;
  return EncodeFileStamp(t.miYear, t.miMonth, t.miDay, t.miHour, t.miMinute, t.miSecond);
}

} // namespace vix
