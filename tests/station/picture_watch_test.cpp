/*
 * Tests CPictureWatch, which is given the look time and a running picture count and reports the
 * first picture, a silence and a return. The watch's silence limit follows the pace the source
 * actually keeps: two slow gaps in a row become its pace, a single long outage does not, and a
 * source that keeps its promise is never reported silent.
 */
#include "station/picture_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan {
namespace {

using Change = CPictureWatch::Change;

// Looks every 50 ms from `fromMs` to `toMs`, with a picture at each of `pictureTimes`; returns
// the changes with their times.
struct Seen {
  std::int64_t atMs;
  Change change;
  bool operator==(const Seen&) const = default;
};

// pictures is a running total kept by the caller, so several Watch calls continue one count; a
// picture is counted only when its time falls exactly on a 50 ms step from fromMs.
std::vector<Seen> Watch(CPictureWatch& watch, std::int64_t& pictures, std::int64_t fromMs, std::int64_t toMs,
                        const std::vector<std::int64_t>& pictureTimes) {
  std::vector<Seen> seen;
  for (std::int64_t now = fromMs; now <= toMs; now += 50) {
    for (std::int64_t at : pictureTimes) pictures += at == now ? 1 : 0;
    const Change change = watch.Look(now, pictures);
    if (change != Change::kNone) seen.push_back({now, change});
  }
  return seen;
}

TEST(PictureWatchTest, SlowerSourceThanPromisedIsToldOnceThenFollowed) {
  // Promised a picture a second, it brings one every 15 s.
  CPictureWatch watch;
  // Promised a picture every 1000 ms, the watch first reports silence 12 s after Begin.
  watch.Begin(0, 1000);
  std::int64_t pictures = 0;
  const auto seen = Watch(watch, pictures, 0, 120000, {15000, 30000, 45000, 60000, 75000, 90000, 105000, 120000});
  EXPECT_EQ(seen, (std::vector<Seen>{{12000, Change::kSilent},
                                     {15000, Change::kFirstPicture},
                                     {27000, Change::kSilent},
                                     {30000, Change::kBack}}))
      << "two slow gaps in a row are its pace";
  // After two 15 s gaps the limit becomes twice that gap plus the margin.
  EXPECT_EQ(watch.SilenceLimitMs(), 2 * 15000 + kSilenceMarginMs);
  EXPECT_EQ(watch.SilenceDueMs(), 120000 + watch.SilenceLimitMs()) << "counted from the last picture";
  // 40 s after the last picture at 120000 is past the new limit, so silence is reported again.
  EXPECT_EQ(watch.Look(160000, pictures), Change::kSilent);
  EXPECT_EQ(watch.SilenceDueMs(), std::nullopt) << "told: nothing is due until a picture comes";
}

TEST(PictureWatchTest, OutageDoesNotBecomeThePace) {
  CPictureWatch watch;
  watch.Begin(0, 1000);
  std::int64_t pictures = 0;
  std::vector<std::int64_t> times;
  for (std::int64_t t = 1000; t <= 10000; t += 1000) times.push_back(t);
  times.push_back(600000);  // back after ten minutes
  times.push_back(601000);
  // After ten pictures 1 s apart, silence comes 12 s after the one at 10000; after the ten-minute
  // outage, the next silence comes 12 s after 601000, so the outage did not become the pace.
  const auto seen = Watch(watch, pictures, 0, 640000, times);
  EXPECT_EQ(seen, (std::vector<Seen>{{1000, Change::kFirstPicture},
                                     {22000, Change::kSilent},
                                     {600000, Change::kBack},
                                     {613000, Change::kSilent}}))
      << "the next silence is found as soon as the first";
}

TEST(PictureWatchTest, SourceThatKeepsItsPromiseIsNeverSilent) {
  CPictureWatch watch;
  watch.Begin(5000, 12000);  // a picture file looked at every 12 s
  std::int64_t pictures = 0;
  std::vector<std::int64_t> times;
  for (std::int64_t t = 17000; t <= 300000; t += 12000) times.push_back(t);
  times.erase(times.begin() + 5);  // one look found the file unchanged
  const auto seen = Watch(watch, pictures, 5000, 300000, times);
  // The single missed look leaves one 24 s gap, which is never reported.
  EXPECT_EQ(seen, (std::vector<Seen>{{17000, Change::kFirstPicture}}));
}

}  // namespace
}  // namespace korvan
