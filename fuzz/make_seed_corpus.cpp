// Writes the seed corpus, one small real file for each fuzz target, with the program's own
// writers: `make_seed_corpus <corpus dir>` fills <corpus dir>/<target>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "archive/avi_writer.h"
#include "archive/video_log_index.h"
#include "archive/event_list.h"
#include "support/camera_suffix.h"
#include "detect/region_mask.h"
#include "detect/sensitivity_profile.h"
#include "detect/week_schedule.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "settings/settings_text_format.h"
#include "support/text_table.h"

namespace {

namespace fs = std::filesystem;
using namespace korvan;

// Opens in binary mode with truncation, so a rerun replaces an earlier seed rather than adding to
// it and no line endings are translated. The result is the stream state after the write, so it is
// false when the file cannot be opened or the write fails.
bool WriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// The seed is the formatted output, not the hand-written source: the source is read under the
// application key, and what FormatSettingsText writes from the resulting document is what lands in
// export.reg. A source the reader refuses prints the reader's message and fails this seed.
bool SettingsExport(const fs::path& dir) {
  // A few keys and values read from a hand-written text, then written as an export writes them.
  const std::string source =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quendra\\Korvan]\r\n\"Version\"=\"V3.0_S\"\r\n"
      "\r\n[HKEY_CURRENT_USER\\Software\\Quendra\\Korvan\\Alarm]\r\n\"AlarmType\"=dword:1e\r\n"
      "\"SMTPSubject\"=\"Alarm \\\"front door\\\"\\tnow\\x01\"\r\n\"Old\"=-\r\n"
      "\r\n[-HKEY_CURRENT_USER\\Software\\Quendra\\Korvan\\Gone]\r\n";
  SettingsDocument doc;
  std::string error;
  if (!ReadSettingsText(source, "Korvan", doc, error)) {
    std::fprintf(stderr, "settings: %s\n", error.c_str());
    return false;
  }
  return WriteText(dir / "export.reg", FormatSettingsText("Korvan", doc));
}

// The file is written in the encoded form that EncodeFile produces, the same form DecodeFile and
// Load read in the fuzz target. One entry carries a %d conversion, so a format entry is present
// among the records.
bool TextTable(const fs::path& dir) {
  return WriteText(dir / "titles.txt",
                   CTextTable::EncodeFile({{"Start", "Start"}, {"%d alarms", "%d alarms"},
                                           {"Motion Sensitivity Settings", "Empfindlichkeit"}}));
}

// The text is written as it stands, with no program writer in between. Each line names a button
// image; every line but the last also gives its coordinates.
bool SkinLayout(const fs::path& dir) {
  // Every row moved, one renamed, one kept in place, then the background.
  return WriteText(dir / "buttons.txt",
                   "[sound.jpg] 110,60\n[pref.jpg] 10,60\n[devices.jpg] 210,60\n"
                   "[clear.jpg] 310,60\n[mine.jpg] -1,-1\n[web.jpg] 10,120\n[motion.jpg] 110,120\n"
                   "[alarm.jpg] 210,120\n[live.jpg] 310,120\n[start.jpg] 10,180\n"
                   "[log.jpg] 110,180\n[status.jpg] 210,180\n[background.jpg]\n");
}

// An 8 by 6 mask with one rectangle set to 1. The file takes the name the mask fuzz target gives
// its input, so the seed sits in the corpus as a stored mask file would.
bool Mask(const fs::path& dir) {
  CRegionMask mask;
  if (!mask.Reset(8, 6)) return false;
  mask.FillRect(2, 1, 6, 4, 1);
  return mask.Save((dir / "mask1_CAM.dat").string());
}

// Each profile changes only a few fields and leaves the rest at SensitivityProfile's defaults. The
// fuzz target stops on any read profile that fails IsValidProfile, so these two must come back
// valid.
bool Profiles(const fs::path& dir) {
  SensitivityProfile night;
  night.name = "Night";
  night.backgroundThreshold = 12.5;
  night.minimalSize = 4;
  SensitivityProfile yard;
  yard.name = "Yard";
  yard.blockSize = 8;
  return WriteProfileFile((dir / "profiles.dat").string(), {night, yard});
}

bool Schedule(const fs::path& dir) {
  CWeekSchedule schedule;
  // Value-initialised, so every minute outside the loop below keeps the zero value and is not on.
  DayMinutes office{};
  // Minutes 480 through 1079 are set on, 600 minutes in all; 18 * 60 = 1080 is the first minute
  // left off.
  for (int minute = 8 * 60; minute < 18 * 60; ++minute) office[minute] = kMinuteOn;
  // The same day of minutes is stored twice, once for a weekday and once for a dated day, so both
  // kinds of record appear in the file.
  schedule.SetWeekday(1, office);
  schedule.SetDatedDay(office, CalendarDate{2026, 12, 24});
  return schedule.Save((dir / "schedule.dat").string());
}

bool Jpeg(const fs::path& dir) {
  CFrameImage image;
  if (!image.Allocate(16, 8)) return false;
  for (int y = 0; y < image.Height(); ++y) {
    // The loop runs over bytes rather than pixels (three per pixel), and the sum wraps in the
    // uint8_t cast. For example, row 7, byte 47 gives 235 + 140 = 375, stored as 119.
    for (int x = 0; x < image.Width() * 3; ++x) image.Row(y)[x] = static_cast<std::uint8_t>(x * 5 + y * 20);
  }
  std::string error;
  if (!EncodeToFile(image, (dir / "small.jpg").string(), 75, &error)) {
    std::fprintf(stderr, "jpeg: %s\n", error.c_str());
    return false;
  }
  return true;
}

// A Motion-JPEG file with its index, an uncompressed one, and an uncompressed one whose writer
// never closed it (no index).
bool Avi(const fs::path& dir) {
  CFrameImage image;
  // At width 9 a row holds 27 bytes of pixels. The stride is padded to 28, so the rows carry
  // padding that readers must skip.
  if (!image.Allocate(9, 6)) return false;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width() * 3; ++x) image.Row(y)[x] = static_cast<std::uint8_t>(x * 9 + y * 30);
  }
  // Creates a writer with the given compression and writes the same picture twice. Any refused
  // step returns false.
  const auto write = [&](const char* name, AviCompression compression, bool close) {
    CAviWriter writer;
    AviWriterOptions options;
    options.compression = compression;
    if (!writer.Create((dir / name).string(), image.Width(), image.Height(), options)) return false;
    for (int i = 0; i < 2; ++i) {
      if (writer.Write(image.View()) != AviWriteResult::kWritten) return false;
    }
    // Copies the file while the writer still has it open, so the copy lacks whatever Close adds.
    // The closed original is then removed, leaving only the killed_ copy in the corpus.
    if (!close) {
      // The writer's file as it stands is what a killed station leaves.
      std::error_code ec;
      fs::copy_file(dir / name, dir / (std::string("killed_") + name), ec);
      writer.Close();
      fs::remove(dir / name, ec);
      return !ec;
    }
    return writer.Close();
  };
  // The three files are written in order, and the && stops at the first one that fails.
  return write("mjpeg.avi", AviCompression::kMotionJpeg, true) &&
         write("raw.avi", AviCompression::kUncompressed, true) &&
         write("unclosed.avi", AviCompression::kUncompressed, false);
}

bool VideoLogIndex(const fs::path& dir) {
  CVideoLogIndex index;
  const AviIndexTime time{2026, 12, 1, 14, 18, 30, 5, 250};
  // The fourth field is the file number, the one the fuzz target fills from LastFileNumber. File 1
  // is opened, has an alarm and is closed. File 2 is opened and has an alarm end but no close
  // record, so the index ends with a file still open.
  index.Append({0, kAviFileOpened, 0, 1, time, 0, 0});
  index.Append({0, kAviAlarmBegan, 0, 1, time, 4, 1});
  index.Append({0, kAviFileClosed, 0, 1, time, 9, 0});
  index.Append({0, kAviFileOpened, 0, 2, time, 0, 0});
  index.Append({0, kAviAlarmEnded, 0, 2, time, 2, 1});
  return SaveIndexFile((dir / "kv_avi.bin").string(), index.Records());
}

bool EventList(const fs::path& dir) {
  // Three events, the rest of the list empty.
  CEventList list(dir.string() + "/", kNoCamera);
  for (int second = 0; second < 3; ++second) {
    // All three events share the same date, hour and minute. Only the seconds 0, 1 and 2 set them
    // apart.
    LocalDateTime time = MakeLocalDateTime({2026, 12, 14}, 18, 30);
    time.second = second;
    list.AddEvent(320, 240, time);
  }
  std::error_code ec;
  // The list's own file, wherever Path() puts it, is renamed to the fixed seed name. The result is
  // whether the rename succeeded.
  fs::rename(list.Path(), dir / "eventlist.bin", ec);
  return !ec;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 if any seed failed, and 0 otherwise. A failed seed does
// not stop the others.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // Pairs a fuzz target's directory name with the writer of its seed. The names make up the
  // <corpus dir>/<target>/ layout, so each must match its target's name.
  struct Seed {
    const char* target;
    bool (*write)(const fs::path&);
  };
  const Seed seeds[] = {{"settings_text_fuzz", SettingsExport}, {"text_table_fuzz", TextTable},
                        {"skin_layout_fuzz", SkinLayout},      {"region_mask_fuzz", Mask},
                        {"sensitivity_profile_fuzz", Profiles}, {"week_schedule_fuzz", Schedule},
                        {"jpeg_fuzz", Jpeg},                   {"avi_reader_fuzz", Avi},
                        {"video_log_index_fuzz", VideoLogIndex}, {"event_list_fuzz", EventList}};
  int failed = 0;
  for (const Seed& seed : seeds) {
    const fs::path dir = root / seed.target;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // When the directory cannot be created, the short-circuit skips the writer and the seed counts
    // as failed.
    if (ec || !seed.write(dir)) {
      std::fprintf(stderr, "cannot write the seed for %s\n", seed.target);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
