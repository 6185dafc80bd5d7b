// Cinematic camera moves: the two-point ease, three- and four-point paths by
// distance and synced to point times, the cut, "SetTo" and "SetFrom" during
// a move, the paths that cannot be played and segments without length.
#include "cinecam_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using cinecamtest::CineScene;
using cinecamtest::ExpectNear;
using cinecamtest::Vec3;
using tolv::ent::CineCameraMovableInst;

constexpr double kPi = 3.14159265358979;
const Vec3 kUp(0, 1, 0);
const Vec3 kLook(0, 0, 100); // look-at points stand this far ahead of the eyes

// Compared character for character with the captured output, so its spelling has to stay exactly
// as printed.
const char* const kBail =
    "ERRROR ONLY ONE PATH POINT TO LIVE: CHECK ENTITY NAMES AND CINE SCRIPT ERRORS.... bailing out of cinematic\n";

Vec3 Lerp(const Vec3& a, const Vec3& b, double w) { return a + (b - a) * float(w); }

// Catmull-Rom between p1 and p2 at u.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float u) {
  // At u = 0 only p1 is left and at u = 1 only p2, so the curve passes through both; p0 and p3
  // just shape the tangents there.
  return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (u * u) +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (u * u * u)) *
         0.5f;
}

// The first point must go through SetFrom, which starts a new path even during a move; SetTo adds
// the others. Each look-at point has the same offset from its eye, so the tests can expect eye +
// kLook all along the way.
void AddPoints(CineCameraMovableInst& cine, std::initializer_list<Vec3> eyes) {
  bool first = true;
  for (const Vec3& eye : eyes) {
    if (first)
      cine.SetFrom(eye, eye + kLook, kUp);
    else
      cine.SetTo(eye, eye + kLook, kUp);
    first = false;
  }
}

TEST(CinePath, ATwoPointMoveEasesInAndOut) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  const Vec3 a(0, 0, 0), b(1000, 200, -400);
  cine.SetFrom(a, a + kLook, Vec3(0, 1, 0));
  cine.SetTo(b, b + kLook, Vec3(1, 0, 0));
  EXPECT_TRUE(level.Game().mbEnabled);
  cine.SetFromToTime(2.0f);
  EXPECT_FALSE(level.Game().mbEnabled);
  EXPECT_TRUE(cine.mbPlaying);
  // With two points the length is the straight distance, about 1095.4 here, and the rate is that
  // distance over the 2 seconds, about 547.7 a second.
  EXPECT_EQ(cine.mfPathLength, (b - a).Mag());
  EXPECT_EQ(cine.mfRate, (b - a).Mag() / 2.0f);
  EXPECT_EQ(cine.mEyePoints.size(), 2u) << "a two-point path keeps its points";
  struct Step {
    float elapsed;
    double w;
  };
  // The weight is (cos(pi * timeLeft / total) + 1) / 2. After 0.5 of 2 seconds, 0.75 of the time
  // is left and the weight is about 0.146; after 1.5 seconds it is about 0.854. The step at 3.0
  // lies past the end and must still give the end point.
  const Step steps[] = {{0.5f, (std::cos(kPi * 0.75) + 1) / 2}, {1.0f, 0.5}, {1.5f, (std::cos(kPi * 0.25) + 1) / 2},
                        {2.0f, 1.0},                               {3.0f, 1.0}};
  float elapsed = 0.0f;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.elapsed);
    EXPECT_EQ(level.Frame(s.elapsed - elapsed), "") << "a two-point move prints nothing";
    elapsed = s.elapsed;
    ExpectNear(level.Camera().GetEye(), Lerp(a, b, s.w), 1e-2f);
    ExpectNear(level.Camera().GetLookat(), Lerp(a, b, s.w) + kLook, 1e-2f);
    ExpectNear(level.Camera().GetUpVector(), Lerp(Vec3(0, 1, 0), Vec3(1, 0, 0), s.w), 1e-5f);
  }
  // At the end it stands exactly on the end point.
  EXPECT_EQ(level.Camera().GetEye(), b);
  EXPECT_EQ(cine.mfTimeLeft, 0.0f);
}

TEST(CinePath, AThreePointMoveBlendsItsTwoSegmentsStraight) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  const Vec3 a(0, 0, 0), b(300, 0, 400), c(300, 0, 900);
  AddPoints(cine, {a, b, c});
  cine.SetFromToTime(2.0f);
  EXPECT_TRUE(cine.mEyePoints.empty()) << "the points are consumed";
  ASSERT_EQ(cine.mSegmentLengths.size(), 2u);
  // The offset (300, 0, 400) has length 500, as has the second segment, so each one takes half of
  // the 2 seconds.
  EXPECT_EQ(cine.mSegmentLengths[0], 500.0f);
  EXPECT_EQ(cine.mSegmentLengths[1], 500.0f);
  EXPECT_EQ(cine.mEyePath.NumCVs(), 5);
  struct Step {
    float elapsed;
    Vec3 eye;
    int segment;
  };
  // The first segment eases in with 1 - cos(u * pi / 2), about 0.293 at its middle, and the last
  // runs evenly. The frame that lands exactly on b at 1.0 already counts as segment 1.
  const Step steps[] = {
      {0.5f, Lerp(a, b, 1 - std::cos(0.5 * kPi / 2)), 0}, {0.75f, Lerp(a, b, 1 - std::cos(0.75 * kPi / 2)), 0},
      {1.0f, b, 1},                                      {1.5f, Lerp(b, c, 0.5), 1},
      {1.75f, Lerp(b, c, 0.75), 1},
  };
  float elapsed = 0.0f;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.elapsed);
    EXPECT_EQ(level.Frame(s.elapsed - elapsed), "") << "a move prints nothing";
    elapsed = s.elapsed;
    EXPECT_EQ(cine.miSegment, s.segment);
    ExpectNear(level.Camera().GetEye(), s.eye, 1e-2f);
    ExpectNear(level.Camera().GetLookat(), s.eye + kLook, 1e-2f);
  }
  // The frame that runs off the path ends it without writing the camera.
  level.Camera().SetEye(Vec3(-1, -1, -1));
  // This step brings the elapsed time to the full 2 seconds. The eye set just before is a marker
  // that would be overwritten if the frame still wrote the camera.
  EXPECT_EQ(level.Frame(0.25f), "");
  EXPECT_EQ(cine.mfTimeLeft, 0.0f);
  EXPECT_EQ(level.Camera().GetEye(), Vec3(-1, -1, -1));
  // Holding: the last current values again.
  EXPECT_EQ(level.Frame(0.25f), "");
  // The held pose is the one from 1.75 seconds, z = 775, and not the end point c; a two-point
  // move, in contrast, ends exactly on its last point.
  ExpectNear(level.Camera().GetEye(), Lerp(b, c, 0.75), 1e-2f);
}

// Four points 100, 300 and 100 apart: by distance the segments last 1, 3
// and 1 seconds of a 5-second move; synced to the times 0, 2, 3 and 5 they
// last 2, 1 and 2.
struct FourCase {
  const char* name;
  bool synced;
  std::vector<std::pair<float, int>> segments; // elapsed, segment after that frame
  float atOneAndAHalf;                          // eye x after 1.5 seconds
};

TEST(CinePath, FourPointsBySpacingOrBySyncedTimes) {
  const Vec3 p[4] = {Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(400, 0, 0), Vec3(500, 0, 0)};
  // At 500 units in 5 seconds the camera has gone 150 after 1.5 seconds: 100 on the first segment
  // and 50 of the 300 on the second.
  const float u = 50.0f / 300.0f;
  // The listed times lie on both sides of each segment change. In the synced case 1.5 seconds is
  // 0.75 of the 2-second first segment, whose ease-in puts x at about 61.7.
  const FourCase cases[] = {
      {"by distance", false, {{0.75f, 0}, {1.0f, 1}, {3.75f, 1}, {4.0f, 2}, {4.75f, 2}},
       CatmullRom(p[0], p[1], p[2], p[3], u).x},
      {"synced", true, {{1.75f, 0}, {2.0f, 1}, {2.75f, 1}, {3.0f, 2}, {4.75f, 2}},
       float(100 * (1 - std::cos(0.75 * kPi / 2)))},
  };
  for (const FourCase& c : cases) {
    SCOPED_TRACE(c.name);
    CineScene level;
    CineCameraMovableInst& cine = level.Cine();
    const float times[4] = {0, 2, 3, 5};
    for (int i = 0; i < 4; i++) {
      if (i == 0)
        cine.SetFrom(p[i], p[i] + kLook, kUp);
      else
        cine.SetTo(p[i], p[i] + kLook, kUp);
      // The times are filled in for both cases, so the first one also shows that they have no
      // effect on a path played by distance.
      cine.mPointTimes.push_back(times[i]);
    }
    if (c.synced)
      cine.StartSyncedCameraPath(1);
    else
      cine.SetFromToTime(5.0f);
    EXPECT_EQ(cine.mfTotalTime, 5.0f);
    // A synced path measures its length in seconds, from the point times, instead of in units of
    // distance.
    EXPECT_EQ(cine.mfPathLength, c.synced ? 5.0f : 500.0f);
    float elapsed = 0.0f;
    size_t next = 0;
    // Steps of 0.25 add up exactly in binary floating point, which is what lets the elapsed time
    // be compared with == below.
    while (elapsed < 4.9f) {
      level.Frame(0.25f);
      elapsed += 0.25f;
      if (elapsed == 1.5f) {
        EXPECT_NEAR(level.Camera().GetEye().x, c.atOneAndAHalf, 1e-2f);
      }
      if (elapsed == 2.5f) { // the middle of the middle segment either way
        // By distance this is 150 of 300 units, synced it is half of one second; both give u = 0.5
        // and x = 250.
        ExpectNear(level.Camera().GetEye(), CatmullRom(p[0], p[1], p[2], p[3], 0.5f), 1e-2f);
      }
      if (next < c.segments.size() && elapsed == c.segments[next].first) {
        EXPECT_EQ(cine.miSegment, c.segments[next].second) << elapsed;
        next++;
      }
    }
    // An entry whose time never matched would hold back all later ones without failing, so the
    // count proves that every entry was checked.
    EXPECT_EQ(next, c.segments.size());
    // The loop has already reached 5.0 seconds; one more frame must leave the time left at zero
    // and not below it.
    level.Frame(0.25f);
    EXPECT_EQ(cine.mfTimeLeft, 0.0f);
  }
}

TEST(CinePath, ACutJumpsAtOnce) {
  struct Case {
    const char* name;
    std::function<void(CineScene&)> cut;
  };
  const Case cases[] = {
      {"Cut", [](CineScene& l) { l.Cine().Cut(l.Find("loc_c")); }},
      {"a duration under 0.005",
       [](CineScene& l) {
         l.Cine().SetFromLocator(l.Find("loc_c"), 0.0f);
         l.Cine().SetToLocator(l.Find("loc_a"), 0.0f);
         // Below the limit the camera takes the starting pose, loc_c, and not the end pose, loc_a.
         l.Cine().SetFromToTime(0.004f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CineScene level;
    c.cut(level);
    EXPECT_TRUE(level.Cine().mbPlaying);
    EXPECT_FALSE(level.Game().mbEnabled);
    // No frame has run yet, so the cut itself must have written the camera.
    EXPECT_EQ(level.Camera().GetEye(), Vec3(1000, 100, 1000));
    // Locators put the look-at point 50000 ahead along their facing: z is 1000 + 50000.
    EXPECT_EQ(level.Camera().GetLookat(), Vec3(1000, 100, 51000));
    EXPECT_EQ(level.Camera().GetUpVector(), Vec3(0, 1, 0));
  }
}

TEST(CinePath, SetToAndSetFromDuringAMove) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  const Vec3 a(0, 0, 0), b(1000, 0, 0), c(1000, 0, 1000);
  AddPoints(cine, {a, b});
  cine.SetFromToTime(2.0f);
  level.Frame(1.0f);
  const Vec3 middle = Lerp(a, b, 0.5);
  ExpectNear(cine.mCurEye, middle, 1e-3f);
  // "SetTo" continues from where the camera is, over the time left.
  cine.SetTo(c, c + kLook, kUp);
  EXPECT_EQ(cine.mFromEye, cine.mCurEye);
  level.Frame(0.5f);
  // SetTo replaces the start pose but keeps the clock of the 2-second move. With 0.5 seconds left
  // the weight is therefore about 0.854, not the 0.5 of a fresh one-second move.
  ExpectNear(level.Camera().GetEye(), Lerp(middle, c, (std::cos(kPi * 0.25) + 1) / 2), 1e-2f);
  level.Frame(0.5f);
  EXPECT_EQ(level.Camera().GetEye(), c);

  // "SetFromToTime" during a move starts from the current pose too.
  AddPoints(cine, {a, b});
  cine.SetFromToTime(2.0f);
  level.Frame(1.0f);
  cine.SetFromToTime(1.0f);
  EXPECT_EQ(cine.mFromEye, cine.mCurEye);
  level.Frame(0.5f);
  // Here the clock does start again: half of the new second gives weight 0.5, so x is 750, midway
  // between 500 and 1000.
  ExpectNear(level.Camera().GetEye(), Lerp(middle, b, 0.5), 1e-2f);

  // "SetFrom" during a move starts over from its own point.
  const Vec3 d(-500, 0, 0);
  AddPoints(cine, {a, b});
  cine.SetFromToTime(2.0f);
  level.Frame(0.5f);
  AddPoints(cine, {d, a});
  cine.SetFromToTime(2.0f);
  // Starting the move sets the current pose to d at once, before any frame.
  EXPECT_EQ(cine.mCurEye, d);
  level.Frame(1.0f);
  ExpectNear(level.Camera().GetEye(), Lerp(d, a, 0.5), 1e-2f);
}

// Paths that cannot be played print the one-point line and leave the camera
// where it is, without reading past the points or times.
struct BailCase {
  const char* name;
  std::function<void(CineScene&)> run;
};

TEST(CinePath, APathThatCannotBePlayedBailsOut) {
  const Vec3 a(0, 0, 0), b(100, 0, 0), c(200, 0, 0);
  const BailCase cases[] = {
      {"one point",
       [a](CineScene& l) {
         AddPoints(l.Cine(), {a});
         l.Cine().SetFromToTime(1.0f);
       }},
      {"no point", [](CineScene& l) { l.Cine().SetFromToTime(1.0f); }},
      {"points already consumed",
       [a, b, c](CineScene& l) {
         AddPoints(l.Cine(), {a, b, c});
         l.Cine().SetFromToTime(1.0f);
         // Drops the output of the first, valid start, so that only the second one is compared. It
         // takes three points to get here, as a two-point path keeps its points and could be
         // played again.
         testing::internal::GetCapturedStdout();
         testing::internal::CaptureStdout();
         l.Cine().SetFromToTime(1.0f);
       }},
      {"cut to no locator", [](CineScene& l) { l.Cine().Cut(nullptr); }},
      {"locators not found",
       [](CineScene& l) {
         l.Cine().SetFromLocator(nullptr, 0.0f);
         l.Cine().SetToLocator(nullptr, 1.0f);
         l.Cine().StartSyncedCameraPath(1);
       }},
      {"synced with a time short",
       [b](CineScene& l) {
         l.Cine().SetFromLocator(l.Find("loc_a"), 0.0f);
         l.Cine().SetTo(b, b, kUp);
         // Set directly so that SetFromToTime itself meets a synced path with two points but only
         // one time.
         l.Cine().miSynced = 1;
         l.Cine().SetFromToTime(1.0f);
       }},
      {"synced start without two times",
       [b](CineScene& l) {
         l.Cine().SetFromLocator(l.Find("loc_a"), 0.0f);
         l.Cine().SetTo(b, b, kUp);
         l.Cine().StartSyncedCameraPath(0);
       }},
  };
  for (const BailCase& c : cases) {
    SCOPED_TRACE(c.name);
    CineScene level;
    CineCameraMovableInst& cine = level.Cine();
    const Vec3 eye = cine.mCurEye;
    const float left = cine.mfTimeLeft;
    // A marker pose: if the refused path wrote the camera, the eye would no longer be (5, 5, 5).
    level.Camera().SetEye(Vec3(5, 5, 5));
    testing::internal::CaptureStdout();
    c.run(level);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kBail);
    // Even a refused path counts as playing and switches the game camera off.
    EXPECT_TRUE(cine.mbPlaying);
    EXPECT_FALSE(level.Game().mbEnabled);
    // That case played a valid path first, which has rightly changed the pose and the time left.
    if (std::string(c.name) != "points already consumed") {
      EXPECT_EQ(cine.mCurEye, eye);
      EXPECT_EQ(cine.mfTimeLeft, left);
      EXPECT_EQ(level.Camera().GetEye(), Vec3(5, 5, 5));
    }
  }
}

// A segment without length (a point repeated, or two equal times) is passed
// as finished instead of dividing by zero.
TEST(CinePath, ASegmentWithoutLengthIsPassed) {
  for (bool synced : {false, true}) {
    SCOPED_TRACE(synced ? "synced" : "by distance");
    CineScene level;
    CineCameraMovableInst& cine = level.Cine();
    // The middle segment has no length either way: p[1] equals p[2], and their times are both 1.
    // The other two last one second each.
    const Vec3 p[4] = {Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(100, 0, 0), Vec3(200, 0, 0)};
    const float times[4] = {0, 1, 1, 2};
    for (int i = 0; i < 4; i++) {
      if (i == 0)
        cine.SetFrom(p[i], p[i] + kLook, kUp);
      else
        cine.SetTo(p[i], p[i] + kLook, kUp);
      cine.mPointTimes.push_back(times[i]);
    }
    if (synced)
      cine.StartSyncedCameraPath(1);
    else
      cine.SetFromToTime(2.0f);
    int frames = 0;
    // The limit of 100 frames turns a move that never ends into a failed count instead of a hang.
    while (cine.mfTimeLeft > 0.0f && frames < 100) {
      level.Frame(0.1f);
      frames++;
      const Vec3 eye = level.Camera().GetEye();
      // Zero divided by zero would give NaN, which spreads through the blended eye, so each frame
      // is checked and the first bad one stops the test.
      ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(cine.mfTimeLeft, 0.0f);
    // Only the last segment, from 100 to 200, reaches an x above 150.
    EXPECT_GT(level.Camera().GetEye().x, 150.0f) << "the last segment was played";
  }
}

} // namespace
