/*
 * Describes a sensitivity profile in eleven detector parameters and moves it between memory and a
 * 272-byte little-endian record. BuiltInProfiles makes the five fixed profiles, with names
 * optionally translated and cut to fit the record. EncodeProfileRecord and DecodeProfileRecord
 * convert one record, and DecodeProfileRecord passes only profiles that IsValidProfile accepts.
 * ReadProfileFile walks a camera's file record by record, and WriteProfileFile writes only the
 * user profiles, through a temporary file.
 */
#include "detect/sensitivity_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support/camera_suffix.h"
#include "detect/little_endian.h"
#include "support/messages.h"
#include "support/station_file.h"

namespace korvan {
namespace {

// Record layout of the profile file.
constexpr std::size_t kNameOffset = 0;
// The name field holds up to kMaxProfileNameLength bytes plus at least one NUL, and the bytes
// after that terminator stay unused.
constexpr std::size_t kNameFieldSize = 204;
constexpr std::size_t kBuiltInOffset = 204;
constexpr std::size_t kBlockSizeOffset = 208;
constexpr std::size_t kBackgroundAdaptationOffset = 212;
constexpr std::size_t kFrameMemoryWeightOffset = 216;
// Reserved fields pad the record so that each double lies on an 8-byte offset, as the asserts
// below check; they are written as 0 and never read.
constexpr std::size_t kReserved1Offset = 220;
constexpr std::size_t kBackgroundThresholdOffset = 224;
constexpr std::size_t kLightInvarianceOffset = 232;
constexpr std::size_t kNoiseAdaptationWeightOffset = 240;
constexpr std::size_t kForgettingOffset = 244;
constexpr std::size_t kLearningOffset = 248;
constexpr std::size_t kReserved2Offset = 252;
constexpr std::size_t kNoiseThresholdOffset = 256;
constexpr std::size_t kMinimalSizeOffset = 264;
constexpr std::size_t kClosingRadiusOffset = 268;

static_assert(kNameOffset + kNameFieldSize == kBuiltInOffset);
// The name field keeps room for a terminating NUL after the longest name allowed.
static_assert(kMaxProfileNameLength < kNameFieldSize);
static_assert(kReserved1Offset + 4 == kBackgroundThresholdOffset);
static_assert(kBackgroundThresholdOffset % 8 == 0 && kNoiseThresholdOffset % 8 == 0);
static_assert(kReserved2Offset + 4 == kNoiseThresholdOffset);
static_assert(kClosingRadiusOffset + 4 == kProfileRecordSize);
static_assert(kProfileRecordSize == 272);

bool InRange(double value, ParameterRange range) {
  // NaN fails both comparisons and so is out of range.
  return value >= range.low && value <= range.high;
}

// Block size, frame memory weight, noise adaptation weight, forgetting, minimal size and closing
// radius are the same in every built-in profile; only the five arguments vary.
SensitivityProfile MakeBuiltIn(const char* name, int backgroundAdaptation, double backgroundThreshold,
                               double lightInvariance, int learning, double noiseThreshold) {
  SensitivityProfile p;
  p.name = name;
  p.builtIn = true;
  p.blockSize = 14;
  p.backgroundAdaptation = backgroundAdaptation;
  p.frameMemoryWeight = 10;
  p.backgroundThreshold = backgroundThreshold;
  p.lightInvariance = lightInvariance;
  p.noiseAdaptationWeight = 10;
  p.forgetting = 200;
  p.learning = learning;
  p.noiseThreshold = noiseThreshold;
  p.minimalSize = 2;
  p.closingRadius = 0;
  return p;
}

// Cuts `name` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutName(const std::string& name, std::size_t limit) {
  // When the loop below stops on a byte that starts a character, that character is dropped whole.
  // For example, "abéx" is five bytes because "é" takes two; with limit 3, name[3] is the second
  // byte of "é", so end steps back to 2 and "ab" is returned. A name that is all continuation
  // bytes up to the limit comes back empty.
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

// Used to load a profile's values into another entry without taking over its identity.
void SensitivityProfile::CopyParameters(const SensitivityProfile& other) {
  blockSize = other.blockSize;
  backgroundAdaptation = other.backgroundAdaptation;
  frameMemoryWeight = other.frameMemoryWeight;
  backgroundThreshold = other.backgroundThreshold;
  lightInvariance = other.lightInvariance;
  noiseAdaptationWeight = other.noiseAdaptationWeight;
  forgetting = other.forgetting;
  learning = other.learning;
  noiseThreshold = other.noiseThreshold;
  minimalSize = other.minimalSize;
  closingRadius = other.closingRadius;
}

// Compares with exact equality, including for the doubles, and ignores name and builtIn.
bool SensitivityProfile::SameParameters(const SensitivityProfile& other) const {
  return blockSize == other.blockSize && backgroundAdaptation == other.backgroundAdaptation &&
         frameMemoryWeight == other.frameMemoryWeight && backgroundThreshold == other.backgroundThreshold &&
         lightInvariance == other.lightInvariance && noiseAdaptationWeight == other.noiseAdaptationWeight &&
         forgetting == other.forgetting && learning == other.learning && noiseThreshold == other.noiseThreshold &&
         minimalSize == other.minimalSize && closingRadius == other.closingRadius;
}

bool IsValidProfile(const SensitivityProfile& p) {
  // An embedded NUL is refused because the record ends the name at its first NUL, so the name
  // would not come back whole. The integer fields are widened to double for InRange.
  return p.name.size() <= kMaxProfileNameLength && p.name.find('\0') == std::string::npos &&
         InRange(p.noiseThreshold, kNoiseThresholdRange) &&
         InRange(p.backgroundAdaptation, kBackgroundAdaptationRange) &&
         InRange(p.backgroundThreshold, kBackgroundThresholdRange) && std::isfinite(p.lightInvariance) &&
         p.lightInvariance <= kLightInvarianceRange.high && InRange(p.blockSize, kBlockSizeRange) &&
         p.minimalSize <= kMinimalSizeRange.high && InRange(p.frameMemoryWeight, kFrameMemoryWeightRange) &&
         InRange(p.noiseAdaptationWeight, kNoiseAdaptationWeightRange) && InRange(p.forgetting, kForgettingRange) &&
         InRange(p.learning, kLearningRange) && InRange(p.closingRadius, kClosingRadiusRange);
}

std::vector<SensitivityProfile> BuiltInProfiles(const ProfileNameTranslator& translate) {
  std::vector<SensitivityProfile> list{
      MakeBuiltIn("level 1 (Extrem lighting cond)", 7, 9.0, 6.0, 1, 26.0),
      MakeBuiltIn("level 2 (Strong lighting cond)", 6, 8.0, 5.0, 1, 22.0),
      MakeBuiltIn("level 3 (Daylight)", 6, 8.0, 2.6, 1, 16.0),
      MakeBuiltIn("level 4 (Medium light)", 6, 8.0, 2.0, 12, 10.0),
      MakeBuiltIn("level 5 (Dark)", 6, 8.0, 1.5, 25, 5.0),
  };
  // Translation can lengthen a name, so each translated name is cut again to the record's limit.
  // The key is the section text, a hyphen and the untranslated name, and that name is also passed
  // as the fallback.
  if (translate) {
    for (auto& p : list) {
      p.name = CutName(translate(std::string(kProfileTextSection) + "-" + p.name, p.name), kMaxProfileNameLength);
    }
  }
  return list;
}

ProfileRecord EncodeProfileRecord(const SensitivityProfile& p) {
  ProfileRecord r{};
  // The name stops at its first NUL and is then cut to 200 bytes. The zero-initialised record
  // supplies the terminator and zeroes the rest of the field.
  const std::string name = CutName(p.name.substr(0, p.name.find('\0')), kMaxProfileNameLength);
  std::memcpy(r.data() + kNameOffset, name.data(), name.size());
  le::PutI32(r.data() + kBuiltInOffset, 0);
  le::PutI32(r.data() + kBlockSizeOffset, p.blockSize);
  le::PutI32(r.data() + kBackgroundAdaptationOffset, p.backgroundAdaptation);
  le::PutI32(r.data() + kFrameMemoryWeightOffset, p.frameMemoryWeight);
  le::PutI32(r.data() + kReserved1Offset, 0);
  le::PutF64(r.data() + kBackgroundThresholdOffset, p.backgroundThreshold);
  le::PutF64(r.data() + kLightInvarianceOffset, p.lightInvariance);
  le::PutI32(r.data() + kNoiseAdaptationWeightOffset, p.noiseAdaptationWeight);
  le::PutI32(r.data() + kForgettingOffset, p.forgetting);
  le::PutI32(r.data() + kLearningOffset, p.learning);
  le::PutI32(r.data() + kReserved2Offset, 0);
  le::PutF64(r.data() + kNoiseThresholdOffset, p.noiseThreshold);
  le::PutI32(r.data() + kMinimalSizeOffset, p.minimalSize);
  le::PutI32(r.data() + kClosingRadiusOffset, p.closingRadius);
  return r;
}

bool DecodeProfileRecord(const ProfileRecord& r, SensitivityProfile& out) {
  const auto* nameField = r.data() + kNameOffset;
  // Searches only the first 201 bytes, so a name of exactly 200 bytes needs its NUL at offset 200.
  // A NUL that appears only in the last three bytes of the field makes the record invalid.
  const void* nul = std::memchr(nameField, 0, kMaxProfileNameLength + 1);
  if (nul == nullptr) return false;
  SensitivityProfile p;
  p.name.assign(reinterpret_cast<const char*>(nameField),
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - nameField));
  p.builtIn = false;  // whatever the file says, a profile read from it is the user's
  p.blockSize = le::GetI32(r.data() + kBlockSizeOffset);
  p.backgroundAdaptation = le::GetI32(r.data() + kBackgroundAdaptationOffset);
  p.frameMemoryWeight = le::GetI32(r.data() + kFrameMemoryWeightOffset);
  p.backgroundThreshold = le::GetF64(r.data() + kBackgroundThresholdOffset);
  p.lightInvariance = le::GetF64(r.data() + kLightInvarianceOffset);
  p.noiseAdaptationWeight = le::GetI32(r.data() + kNoiseAdaptationWeightOffset);
  p.forgetting = le::GetI32(r.data() + kForgettingOffset);
  p.learning = le::GetI32(r.data() + kLearningOffset);
  p.noiseThreshold = le::GetF64(r.data() + kNoiseThresholdOffset);
  p.minimalSize = le::GetI32(r.data() + kMinimalSizeOffset);
  p.closingRadius = le::GetI32(r.data() + kClosingRadiusOffset);
  // `out` is assigned only after validation, so a rejected record leaves the caller's profile as
  // it was.
  if (!IsValidProfile(p)) return false;
  out = std::move(p);
  return true;
}

std::string ProfileFilePath(const std::string& appDir, int cameraIndex) {
  // appDir is prepended with nothing in between, so it must carry its own trailing separator.
  return appDir + ResolveCameraSuffix("custom#_CAM.mdp", cameraIndex);
}

ProfileFileReadResult ReadProfileFile(const std::string& path, std::vector<SensitivityProfile>& profiles) {
  ProfileFileReadResult result;
  std::vector<std::uint8_t> file;
  // On failure, opened stays false and `profiles` is left as it was. Records are appended, never
  // replacing what the caller's list already held.
  if (!ReadStationFile(path, file, kMaxProfileFileBytes)) return result;
  result.opened = true;
  ProfileRecord record;
  // The loop reads whole records only. For example, a 600-byte file yields records at 0 and 272,
  // and the loop stops because 544 + 272 is more than 600; the 56 leftover bytes are reported
  // below. A record that fails validation is counted and skipped while the others still load.
  for (std::size_t at = 0; at + record.size() <= file.size(); at += record.size()) {
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
    SensitivityProfile p;
    if (DecodeProfileRecord(record, p)) {
      profiles.push_back(std::move(p));
      ++result.loaded;
    } else {
      ++result.rejected;
    }
  }
  // A cut-off last record (an interrupted copy, a full disk) is said, not dropped in silence.
  if (const std::size_t partial = file.size() % record.size(); partial != 0) {
    ReportIgnoredFile(path + ": " + Translate("the last profile record is incomplete", "Message") +
                      " (" + std::to_string(partial) + " of " + std::to_string(record.size()) +
                      " bytes)");
  }
  return result;
}

bool WriteProfileFile(const std::string& path, const std::vector<SensitivityProfile>& profiles) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& p : profiles) {
      // Built-ins are rebuilt at each start, so only user profiles go to the file. A list with
      // none writes an empty file.
      if (p.builtIn) continue;
      const ProfileRecord record = EncodeProfileRecord(p);
      out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    out.flush();
    // Checked after the flush, so a failure of any write or of the flush itself removes the
    // partial temporary file and leaves the old file as it was.
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  // The old file is replaced only by the finished temporary file. If the rename fails, the
  // temporary file is removed and the old file stays.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace korvan
