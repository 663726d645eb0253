#pragma once
// Named sets of the eleven detector parameters: the five built-in profiles, the user profiles
// kept per camera in "custom#_CAM.mdp", and the binary record both share.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvan {

struct SensitivityProfile {
  std::string name;  // at most kMaxProfileNameLength bytes
  bool builtIn = false;

  int blockSize = 14;
  int backgroundAdaptation = 6;
  int frameMemoryWeight = 10;
  double backgroundThreshold = 8.0;
  double lightInvariance = 2.0;
  int noiseAdaptationWeight = 10;
  int forgetting = 200;
  int learning = 12;
  double noiseThreshold = 10.0;
  int minimalSize = 2;
  int closingRadius = 0;

  // Copies the eleven parameters of `other`, leaving name and builtIn as they are.
  void CopyParameters(const SensitivityProfile& other);
  bool SameParameters(const SensitivityProfile& other) const;
};

inline constexpr std::size_t kMaxProfileNameLength = 200;
inline constexpr std::size_t kProfileRecordSize = 272;
inline constexpr int kBuiltInProfileCount = 5;
inline constexpr const char* kProfileTextSection = "Motion Sensitivity Settings";

// Ranges the profile editor accepts for each parameter.
struct ParameterRange {
  double low;
  double high;
};
inline constexpr ParameterRange kNoiseThresholdRange{0, 10000};
inline constexpr ParameterRange kBackgroundAdaptationRange{0, 10000};
inline constexpr ParameterRange kBackgroundThresholdRange{0, 10000};
inline constexpr ParameterRange kLightInvarianceRange{0, 10000};
inline constexpr ParameterRange kBlockSizeRange{1, 1000};
inline constexpr ParameterRange kMinimalSizeRange{1, 100000};
inline constexpr ParameterRange kFrameMemoryWeightRange{0, 100};
inline constexpr ParameterRange kNoiseAdaptationWeightRange{0, 10000};
inline constexpr ParameterRange kForgettingRange{0, 10000};
inline constexpr ParameterRange kLearningRange{0, 10000};
inline constexpr ParameterRange kClosingRadiusRange{0, 1000};

// True when the name fits and every parameter lies in the editor's range (finite for the real
// ones), except that the values which switch a step off are accepted as well: a light invariance
// of 0 or less and a minimal size of 1 or less. A profile outside these could not have been
// written by the station, and some values (a negative weight, block size 0) would make the
// detector divide by zero, so such a profile is never used.
bool IsValidProfile(const SensitivityProfile& profile);

// Translates a built-in profile name; receives the text-table key and the untranslated name.
using ProfileNameTranslator = std::function<std::string(const std::string& key, const std::string& name)>;

// The five built-in profiles in list order, builtIn set. With a translator, each name is looked
// up under "Motion Sensitivity Settings-<name>" first.
std::vector<SensitivityProfile> BuiltInProfiles(const ProfileNameTranslator& translate = {});

// Profile file record: little-endian, the name NUL-terminated in its first 204 bytes.
using ProfileRecord = std::array<std::uint8_t, kProfileRecordSize>;

// Encodes a profile as a file record (builtIn written as 0, reserved fields 0, the name cut to
// kMaxProfileNameLength bytes at a character boundary).
ProfileRecord EncodeProfileRecord(const SensitivityProfile& profile);

// Decodes a file record; false when the name is not terminated within its field or a parameter
// is out of range. The decoded profile is a user profile.
bool DecodeProfileRecord(const ProfileRecord& record, SensitivityProfile& profile);

// "<appDir>custom_CAM<n>.mdp" (no suffix without a camera number).
std::string ProfileFilePath(const std::string& appDir, int cameraIndex);

// Larger profile files are refused: far more records than the two-digit profile index can name.
inline constexpr std::int64_t kMaxProfileFileBytes = 1024 * static_cast<std::int64_t>(kProfileRecordSize);

struct ProfileFileReadResult {
  bool opened = false;  // false when the file is missing or unreadable
  int loaded = 0;       // records appended
  int rejected = 0;     // whole records that failed validation and were skipped
};

// Appends the whole records of the file to `profiles` in file order; a trailing partial record
// is ignored.
ProfileFileReadResult ReadProfileFile(const std::string& path, std::vector<SensitivityProfile>& profiles);

// Rewrites the file with every user profile of `profiles` in list order (built-ins are skipped).
// Written to a temporary file and renamed, so a failed write leaves the old file in place.
bool WriteProfileFile(const std::string& path, const std::vector<SensitivityProfile>& profiles);

}  // namespace korvan
